// The game's timed sequences as they are drawn, frame by frame, held against the
// timelines the game is designed to: the checkpoint's timer bar, the result
// sequence, the clocks of the shake and the click wiggle, the camera's glides,
// and a second checkpoint reached while a choice is still open.
//
// Every expected curve is written here from the design's numbers (durations,
// start and end values, easings) with its own easing formulas, so that a wrong
// constant or easing in the game cannot hide behind the same value in a test.
#include "engine/core/render_frame.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"
#include "game/level/level_generator.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/runner/player_controller.h"
#include "tests/play/play_world.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using era::CanvasItem;
using era::GameObject;

// ---- Reference easings (Penner's equations), p the fraction of the tween's time

double clamp01(double p) { return std::clamp(p, 0.0, 1.0); }
double linear(double p) { return clamp01(p); }
// The tween library's default easing.
double outQuad(double p) {
    p = clamp01(p);
    return -p * (p - 2.0);
}

using Curve = std::function<double(double)>;

// A value drawn at time t may lag or lead its timeline by up to `slack` (events fall
// on frame boundaries): it must lie within the curve's range over [t - slack, t + slack].
bool onCurve(const Curve& curve, double t, double slack, double value, double tolerance) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int i = 0; i <= 16; ++i) {
        const double v = curve(t - slack + 2.0 * slack * i / 16.0);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return value >= lo - tolerance && value <= hi + tolerance;
}

// The main scene played by the bot, with what each frame drew.
struct DrawnWorld : play::PlayWorld {
    using PlayWorld::PlayWorld;

    // One frame of `realDelta` seconds; the bot plays unless told to keep still.
    void step(double realDelta = 1.0 / 30.0, bool botPlays = true,
              std::vector<era::PointerEvent> extra = {}) {
        pointer = std::move(extra);
        if (botPlays) bot.step(*engine, pointer);
        engine->frame(realDelta, pointer);
        engine->buildRenderFrame(drawn);
    }
    template <class F>
    bool until(F done, double maxSeconds = 120.0) {
        const double end = engine->time.unscaledTime + maxSeconds;
        while (!done()) {
            if (engine->time.unscaledTime > end) return false;
            step();
        }
        return true;
    }

    GameObject& object(const std::string& path) {
        GameObject* o = engine->find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // What this frame drew for the object, or nullptr when it was not drawn.
    const CanvasItem* item(const GameObject& o, CanvasItem::Kind kind = CanvasItem::Kind::Image) const {
        for (const CanvasItem& c : drawn.canvas) {
            if (c.object == &o && c.kind == kind) return &c;
        }
        return nullptr;
    }
    const CanvasItem* item(const std::string& path, CanvasItem::Kind kind = CanvasItem::Kind::Image) {
        return item(object(path), kind);
    }
    double t() const { return engine->time.time; }
    double rt() const { return engine->time.unscaledTime; }
    bool slowMotion() const { return engine->time.timeScale < 1.0f; }
    game::PlayerController& runner() { return *game::PlayerController::instance; }
    game::CameraController& rig() { return *game::CameraController::instance; }

    era::RenderFrame drawn;
};

std::string describe(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// ---- The checkpoint's timer bar ---------------------------------------------------

TEST(Sequences, theTimerBarEmptiesOverTheChoiceTimeInScaledTime) {
    DrawnWorld w("right");
    const double choice = w.runner().UIStopTime;
    const double slow = w.runner().slowMotionSpeed;
    ASSERT_LT(slow, 1.0) << "the scene's choices should run in slow motion";
    const std::string fill = "Canvas/InGame/Timer/Fill";
    for (int checkpoint = 1; checkpoint <= 3; ++checkpoint) {
        SCOPED_TRACE("checkpoint " + std::to_string(checkpoint));
        ASSERT_TRUE(w.until([&] { return w.slowMotion(); })) << "no choice opened";
        const double t0 = w.t(), r0 = w.rt();
        // The opening frame draws the fill the last choice left; the countdown starts next frame.
        for (int frame = 1;; ++frame) {
            ASSERT_LT(frame, 1000) << "the choice never closed";
            w.step();
            const double tau = w.t() - t0;
            const CanvasItem* bar = w.item(fill);
            if (!bar) {
                EXPECT_NEAR(tau, choice, 1e-4) << "the timer bar should be shown for UIStopTime = "
                                               << choice << " s of scaled time; it went at " << tau;
                EXPECT_NEAR(w.rt() - r0, choice / slow, 1.0 / 30.0 + 1e-6)
                    << "at time scale " << slow << " the choice should last " << choice / slow
                    << " s of real time";
                break;
            }
            ASSERT_LT(tau, choice + 1e-4) << "the timer bar is still shown after the choice's "
                                          << choice << " s of scaled time";
            const double expected = std::max(0.0, 1.0 - tau / choice);
            ASSERT_NEAR(bar->fillAmount, expected, 1e-4)
                << "at " << tau << " s of scaled time into a " << choice
                << " s choice the timer bar should be " << expected
                << " full (it empties from full to empty), but drew " << bar->fillAmount;
        }
    }
}

// ---- The result sequence ----------------------------------------------------------

// On-screen turn of a canvas element with world orientation q (the card's parent is square to the view).
double drawnTurn(const glm::quat& q) {
    const glm::vec3 x = q * glm::vec3(1, 0, 0);
    return glm::degrees(std::atan2(x.y, x.x));
}

// Euler angles in degrees, z first, then x, then y.
glm::quat euler(double x, double y, double z) {
    return glm::angleAxis(static_cast<float>(glm::radians(y)), glm::vec3(0, 1, 0)) *
           glm::angleAxis(static_cast<float>(glm::radians(x)), glm::vec3(1, 0, 0)) *
           glm::angleAxis(static_cast<float>(glm::radians(z)), glm::vec3(0, 0, 1));
}

TEST(Sequences, theResultSequenceKeepsItsTimeline) {
    struct Row {
        const char* policy;
        const char* slots;  // per slot: r chosen right (grade 5), w wrong (grade 1 or 2)
        float timeScale;    // set once the sequence has begun: its tweens all run in scaled time
    };
    for (const Row& row : {Row{"right", "rrr", 1.0f}, Row{"rwr", "rwr", 0.5f}, Row{"wrong", "www", 1.0f},
                           Row{"right", "rrr", 2.0f}}) {
        SCOPED_TRACE(std::string(row.policy) + " at time scale " + describe(row.timeScale));
        DrawnWorld w(row.policy);
        const char* cards[3] = {"Canvas/Grades/Card TOP", "Canvas/Grades/Card MIDDLE",
                                "Canvas/Grades/Card BOTTOM"};
        ASSERT_TRUE(w.until([&] { return w.item(cards[0]) != nullptr; })) << "the grade cards never showed";
        // Time 0: SetFinalGradesUI has just run; no tween of the sequence has moved yet.
        const double t0 = w.t();
        const game::PlayerController& runner = w.runner();
        const int grades[3] = {runner.topGrade, runner.middleGrade, runner.bottomGrade};
        for (int i = 0; i < 3; ++i) {
            if (row.slots[i] == 'r') {
                ASSERT_EQ(grades[i], 5) << "slot " << i << " was chosen right";
            } else {
                ASSERT_TRUE(grades[i] == 1 || grades[i] == 2) << "slot " << i << " was chosen wrong: " << grades[i];
            }
            const CanvasItem* label = w.item(std::string(cards[i]) + "/Grade", CanvasItem::Kind::Text);
            ASSERT_NE(label, nullptr) << "card " << i << " shows no grade";
            // Out of five, as a grade is (the scene may keep the bare number of before).
            const std::string want = std::to_string(grades[i]) +
                                     (game::UIController::instance->gradeOutOf > 0 ? "/5" : "");
            EXPECT_EQ(label->text, want) << "card " << i << " should show its slot's grade";
        }
        const int right = static_cast<int>(std::count(row.slots, row.slots + 3, 'r'));
        const bool won = right >= runner.NumberNeedsToWin;
        const double percent = right == 3 ? 100.0 : right * 33.0;
        const double cardsParentX = w.object("Canvas/Grades").transform.position().x;
        glm::quat startTurn[3];
        for (int i = 0; i < 3; ++i) startTurn[i] = w.object(cards[i]).transform.rotation();

        const Curve cardX[3] = {
            [](double t) { return 800.0 - 400.0 * outQuad(t / 0.5); },
            [](double t) { return 800.0 - 400.0 * outQuad((t - 0.5) / 0.5); },
            [](double t) { return 800.0 - 400.0 * outQuad((t - 1.0) / 0.5); },
        };
        const Curve bar = [&](double t) {
            return (grades[0] * outQuad((t - 0.5) / 0.25) + grades[1] * outQuad((t - 1.0) / 0.25) +
                    grades[2] * outQuad((t - 1.5) / 0.25)) /
                   15.0;
        };
        const double ending = 2.75;

        w.engine->time.timeScale = row.timeScale;
        const double realDelta = 1.0 / 120.0;
        const double slack = 2.0 * realDelta * row.timeScale;  // two frames of scaled time
        struct Turn {
            double t;
            double turn;
        };
        std::vector<Turn> turns[3];
        double heartsFrom = -1.0;
        std::string panel = won ? "Canvas/Win" : "Canvas/Restart";
        for (double tau = 0.0; heartsFrom < 0.0 || tau < heartsFrom + 1.7;) {
            ASSERT_LT(tau, 20.0) << "the " << (won ? "win" : "restart") << " panel never showed";
            w.step(realDelta, false);
            tau = w.t() - t0;
            for (int i = 0; i < 3; ++i) {
                const CanvasItem* card = w.item(cards[i]);
                if (tau < ending - slack) {
                    ASSERT_NE(card, nullptr) << "card " << i << " should be shown until " << ending
                                             << " s, was gone at " << tau;
                    const double x = card->center.x - cardsParentX;
                    ASSERT_TRUE(onCurve(cardX[i], tau, slack, x, 0.05))
                        << "card " << i << " should slide from local x 800 to 400 over 0.5 s from "
                        << 0.5 * i << " s, easing out quadratically: at " << tau << " s expected "
                        << cardX[i](tau) << ", drew " << x;
                    turns[i].push_back({tau, card->rotationDegrees});
                } else if (tau > ending + slack) {
                    ASSERT_EQ(card, nullptr) << "card " << i << " should be hidden at " << ending << " s";
                }
            }
            const CanvasItem* fill = w.item("Canvas/Ending Bar/Fill");
            if (tau < ending - slack) {
                ASSERT_NE(fill, nullptr) << "the ending bar should be shown until " << ending << " s";
                ASSERT_TRUE(onCurve(bar, tau, slack, fill->fillAmount, 1e-3))
                    << "the ending bar should add each card's grade/15 over 0.25 s as the card "
                       "arrives (at 0.5, 1 and 1.5 s), easing out quadratically: at "
                    << tau << " s expected " << bar(tau) << ", drew " << fill->fillAmount;
            } else if (tau > ending + slack) {
                ASSERT_EQ(fill, nullptr) << "the ending bar should be hidden at " << ending << " s";
            }
            // The hearts fill from the moment their panel shows: at 2.75 s for a win, at the
            // kick for a loss.
            const CanvasItem* heart = w.item(panel + "/Hearts/Heart 1/Full");
            if (!heart) {
                ASSERT_LT(heartsFrom, 0.0) << "the hearts went away";
                continue;
            }
            if (heartsFrom < 0.0) {
                heartsFrom = tau;
                if (won) {
                    EXPECT_NEAR(heartsFrom, ending, slack) << "the win panel should show at " << ending << " s";
                }
            }
            const Curve hearts = [&](double t) { return percent / 100.0 * outQuad((t - heartsFrom) / 1.5); };
            for (int h = 1; h <= 3; ++h) {
                const CanvasItem* each = w.item(panel + "/Hearts/Heart " + std::to_string(h) + "/Full");
                ASSERT_NE(each, nullptr);
                ASSERT_TRUE(onCurve(hearts, tau, slack, each->fillAmount, 1e-3))
                    << "heart " << h << " should fill to " << percent / 100.0
                    << " over 1.5 s, easing out quadratically: " << tau - heartsFrom
                    << " s after its panel showed expected " << hearts(tau) << ", drew " << each->fillAmount;
            }
            const CanvasItem* label = w.item(panel + "/Percentage", CanvasItem::Kind::Text);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text, std::to_string(static_cast<int>(percent)) + "%");
        }

        // Each card swings linearly between its start and (0, a, a), 0.5 s each way, for
        // its own a in 25..44, times the scene's swing share.
        const double swingShare = game::UIController::instance->gradeSwing;
        for (int i = 0; i < 3; ++i) {
            double bestError = std::numeric_limits<double>::infinity();
            int bestA = 0;
            std::string worst;
            for (int a = 25; a < 45; ++a) {
                const glm::quat end = euler(0, a * swingShare, a * swingShare);
                const Curve swing = [&](double t) {
                    const double phase = std::fmod(std::max(t, 0.0) / 0.5, 2.0);
                    const double p = linear(phase <= 1.0 ? phase : 2.0 - phase);
                    return drawnTurn(glm::slerp(startTurn[i], end, static_cast<float>(p)));
                };
                double error = 0.0;
                std::string at;
                for (const Turn& s : turns[i]) {
                    if (onCurve(swing, s.t, slack, s.turn, 0.05)) continue;
                    const double e = std::fabs(swing(s.t) - s.turn);
                    if (e > error) {
                        error = e;
                        at = "at " + describe(s.t) + " s expected " + describe(swing(s.t)) + ", drew " +
                             describe(s.turn);
                    }
                }
                if (error < bestError) {
                    bestError = error;
                    bestA = a;
                    worst = at;
                }
            }
            EXPECT_EQ(bestError, 0.0) << "card " << i
                                      << " should swing linearly between its start and (0, a, a) "
                                         "degrees, 0.5 s each way; the closest a is "
                                      << bestA << ": " << worst;
        }
    }
}

// ---- Clocks: the click wiggle and the camera shake -------------------------------

TEST(Sequences, theClickWiggleIsAPunchOfItsOwnInRealTime) {
    DrawnWorld w("none");
    w.step(1.0 / 30.0, false, {{era::PointerEvent::Kind::Down, {540, 760}, 0}});
    w.step(1.0 / 30.0, false, {{era::PointerEvent::Kind::Up, {540, 760}, 0}});
    ASSERT_TRUE(w.until([&] { return w.slowMotion(); })) << "no choice opened";
    GameObject* button = nullptr;
    for (const char* panel : {"Top", "Middle", "Bottom"}) {
        GameObject& b = w.object(std::string("Canvas/Panels/Panel ") + panel + "/Button 1");
        if (b.activeInHierarchy()) button = &b;
    }
    ASSERT_NE(button, nullptr) << "no open panel";
    w.step(1.0 / 30.0, false);
    const glm::vec2 rest = w.item(*button)->size;
    const glm::vec2 at = era::UISystem::canvasPosition(*button);
    // Fine frames, so that every swing of the punch is seen.
    const double realDelta = 1.0 / 3000.0;
    w.step(realDelta, false, {{era::PointerEvent::Kind::Down, at, 0}});
    const double r0 = w.rt();  // the click, at the release, makes the punch; it moves from this frame
    w.step(realDelta, false, {{era::PointerEvent::Kind::Up, at, 0}});
    struct Sample {
        double rt;
        double offset;  // scale - 1
    };
    std::vector<Sample> samples{{0.0, 0.0}};
    while (w.rt() - r0 < 0.3) {
        samples.push_back({w.rt() - r0, w.item(*button)->size.x / rest.x - 1.0});
        w.step(realDelta, false);
    }
    ASSERT_TRUE(w.slowMotion()) << "the wiggle should be seen under slow motion";

    std::vector<double> peaks, troughs;
    double lastMoved = 0.0;
    for (size_t i = 1; i + 1 < samples.size(); ++i) {
        const double v = samples[i].offset;
        if (std::fabs(v) > 1e-4) lastMoved = samples[i].rt;
        if (v > 1e-3 && v >= samples[i - 1].offset && v > samples[i + 1].offset) peaks.push_back(v);
        if (v < -1e-3 && v <= samples[i - 1].offset && v < samples[i + 1].offset) troughs.push_back(v);
    }
    ASSERT_FALSE(peaks.empty()) << "the button never grew";
    ASSERT_FALSE(troughs.empty()) << "the button never swung back past its size";
    double worstElastic = 0.0;
    for (size_t k = 0; k < std::min(peaks.size(), troughs.size()); ++k) {
        worstElastic = std::max(worstElastic, std::fabs(-troughs[k] - peaks[k]) / peaks[k]);
    }
    struct Check {
        const char* what;
        double expected, measured, tolerance;
    };
    for (const Check& c : {
             Check{"largest growth (the punch, 0.15 of the size)", 0.15, peaks.front(), 0.003},
             Check{"oscillations over the wiggle (vibrato)", 10, static_cast<double>(peaks.size()), 0},
             Check{"each swing back as far past the size as the swing out went (elasticity 1)", 0,
                   worstElastic, 0.12},
             Check{"real seconds the button moves, also under slow motion", 0.15, lastMoved, 0.002},
             Check{"size at the end", 0.0, samples.back().offset, 1e-6},
         }) {
        EXPECT_NEAR(c.measured, c.expected, c.tolerance) << "the click wiggle's " << c.what;
    }
}

TEST(Sequences, theCameraShakeRunsOnScaledTime) {
    DrawnWorld w("right");
    ASSERT_TRUE(w.until([&] { return w.slowMotion(); })) << "no choice opened";
    w.step();  // a whole frame in slow motion: the shake's first step spends this frame's time
    const double scale = w.engine->time.timeScale;
    const glm::vec3 before = w.drawn.camera.position;
    w.rig().Shake();
    // The follow step moves the camera along z only; a shake moves it in x and y every frame.
    int moved = 0;
    glm::vec3 last = before;
    for (int frame = 0; frame < 60 && w.slowMotion(); ++frame) {
        w.step();
        const glm::vec3 now = w.drawn.camera.position;
        if (std::fabs(now.x - last.x) + std::fabs(now.y - last.y) > 1e-3f) ++moved;
        last = now;
    }
    ASSERT_TRUE(w.slowMotion());
    const double expected = std::ceil(w.rig().shakeDuration / (scale / 30.0));
    EXPECT_NEAR(moved, expected, 1.0) << "a " << w.rig().shakeDuration
                                      << " s shake at time scale " << scale
                                      << " should move the camera on " << expected
                                      << " frames of 1/30 s (its budget is spent in scaled time)";
}

// ---- A second checkpoint while a choice is open ----------------------------------

void checkpointsBelow(GameObject& o, std::vector<GameObject*>& out) {
    if (o.CompareTag("CheckPoint")) out.push_back(&o);
    for (era::Transform* child : o.transform.children()) checkpointsBelow(child->gameObject(), out);
}

TEST(Sequences, aSecondCheckpointDuringAChoiceRunsItsOwnTimer) {
    struct Row {
        const char* name;
        double touchAfter;  // scaled seconds after the first choice opened
    };
    for (const Row& row : {Row{"the second choice opens before the first closes", 0.3},
                           Row{"the second choice opens after the first closed", 1.5}}) {
        SCOPED_TRACE(row.name);
        DrawnWorld w("none");
        w.step(1.0 / 30.0, false, {{era::PointerEvent::Kind::Down, {540, 760}, 0}});
        w.step(1.0 / 30.0, false, {{era::PointerEvent::Kind::Up, {540, 760}, 0}});
        ASSERT_TRUE(w.until([&] { return w.slowMotion(); })) << "no choice opened";
        const double t1 = w.t();
        const double choice = w.runner().UIStopTime, zoom = w.rig().zoomingTime;
        ASSERT_EQ(w.runner().chechPointsCounter, 1);

        std::vector<GameObject*> checkpoints;
        checkpointsBelow(*game::LevelGenerator::instance->thisLevel, checkpoints);
        ASSERT_FALSE(checkpoints.empty()) << "no checkpoint left in the level";
        const glm::vec3 at = w.runner().transform().position();
        GameObject* next = *std::min_element(checkpoints.begin(), checkpoints.end(), [&](auto* a, auto* b) {
            return glm::distance(a->transform.position(), at) < glm::distance(b->transform.position(), at);
        });
        while (w.t() - t1 < row.touchAfter) w.step(1.0 / 30.0, false);
        // The next checkpoint is put on the runner's path, just ahead.
        next->transform.setPosition(w.runner().transform().position() + w.runner().transform().forward() * 0.2f);
        ASSERT_TRUE(w.until([&] { return w.runner().chechPointsCounter == 2; }, 2.0)) << "the checkpoint was not touched";
        ASSERT_LT(w.t() - t1, choice) << "the first choice should still be open at the touch";
        const double t2 = w.t() + zoom;  // the zoom-in's scheduled call opens the second choice

        // What the timeline says, event by event: each timer closes its own choice.
        struct Event {
            double at;
            bool opens;
        };
        std::vector<Event> events = {{t1 + choice, false}, {t2, true}, {t2 + choice, false}};
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
        bool bar = true, slow = true, lastOpenShown = true;
        int panels = 1;
        double lastOpen = t1;
        size_t done = 0;
        auto drawnPanels = [&] {
            int n = 0;
            for (const char* panel : {"Top", "Middle", "Bottom"}) {
                n += w.item(std::string("Canvas/Panels/Panel ") + panel + "/Button 1") != nullptr;
            }
            return n;
        };
        while (w.t() < t2 + choice + 0.3 && w.runner().chechPointsCounter == 2) {
            w.step(1.0 / 30.0, false);
            const double t = w.t();
            for (; done < events.size() && events[done].at <= t; ++done) {
                if (events[done].opens) {
                    bar = slow = lastOpenShown = true;
                    ++panels;
                    lastOpen = t;  // the countdown starts from the frame that opened it
                } else {
                    bar = slow = false;
                    if (lastOpenShown) --panels;  // a timer hides the panel opened last
                    lastOpenShown = false;
                }
            }
            const bool nearEvent = std::any_of(events.begin(), events.end(), [&](const Event& e) {
                return std::fabs(t - e.at) < 1.0 / 30.0 + 1e-6;
            });
            if (nearEvent) continue;
            const double tau = t - t1;
            const CanvasItem* fill = w.item("Canvas/InGame/Timer/Fill");
            ASSERT_EQ(fill != nullptr, bar) << "at " << tau << " s after the first choice opened the timer bar should be "
                                            << (bar ? "shown" : "hidden") << " (first timer ends at " << choice
                                            << " s, second opens at " << t2 - t1 << " s and ends " << choice << " s later)";
            if (bar) {
                const double expected = std::max(0.0, 1.0 - (t - lastOpen) / choice);
                ASSERT_NEAR(fill->fillAmount, expected, 1e-3)
                    << "at " << tau << " s the timer bar should read " << expected << ": the latest choice resets it";
            }
            ASSERT_EQ(w.slowMotion(), slow) << "at " << tau << " s the game should run "
                                            << (slow ? "in slow motion" : "at full speed")
                                            << ": each timer restores the time scale when its own choice time is up";
            ASSERT_EQ(drawnPanels(), panels) << "at " << tau << " s " << panels << " clothing panel(s) should show";
        }
        EXPECT_EQ(done, events.size()) << "the run should reach both timers' ends";
    }
}

// ---- The camera's glides ----------------------------------------------------------

// A stage glides the camera, as its stage object's child, from where it was onto the
// object over zoomingTime, easing out quadratically; in each frame the follow step runs
// first and the glide's tweens after it, so during a glide the glide is what is drawn.
// Once a zoom-in has run its zoomingTime the choice opens; after a glide the follow step
// holds the camera on the stage object's x and y (it moves along z only).
TEST(Sequences, theCameraGlidesOntoEachStageAndThenFollows) {
    // The scene's glide, and the straight one a scene without glideLooks has.
    for (bool looks : {true, false}) {
        SCOPED_TRACE(looks ? "looking glide" : "straight glide");
        DrawnWorld w("right");
        w.rig().glideLooks = w.rig().glideLooks && looks;
        const double zoom = w.rig().zoomingTime;
        ASSERT_TRUE(w.rig().followOnlyZ) << "the scene's camera is expected to follow along z only";
        struct Row {
            const char* stage;
            const char* path;
            std::function<bool()> begins;  // true on the frame the stage starts
            bool opensChoice;
        };
        int touched = 0;
        bool wasSlow = false;
        for (const Row& row : {Row{"zoom-in", "Runner/ZoomIn",
                                   [&] { return w.runner().chechPointsCounter > touched; }, true},
                               Row{"zoom-out", "Runner/ZoomOut",
                                   [&] { return wasSlow && !w.slowMotion(); }, false}}) {
            SCOPED_TRACE(row.stage);
            touched = w.runner().chechPointsCounter;
            wasSlow = w.slowMotion();
            double before = w.t();
            glm::vec3 was = w.drawn.camera.position;
            bool began = false;
            for (int i = 0; i < 3000 && !began; ++i) {
                before = w.t();
                was = w.drawn.camera.position;
                wasSlow = w.slowMotion();
                w.step();
                began = row.begins();
            }
            ASSERT_TRUE(began) << "the stage never began";
            GameObject& stage = w.object(row.path);
            auto local = [&] {
                return stage.transform.InverseTransformPoint(w.drawn.camera.position);
            };
            auto turn = [&] {
                const glm::quat rel =
                    glm::inverse(stage.transform.rotation()) * w.drawn.camera.rotation;
                return glm::degrees(2.0 * std::acos(std::min(1.0f, std::fabs(rel.w))));
            };
            // A looking glide arcs over the couple and turns to face them on its way
            // (LevelPlay checks they stay in view); a straight one is checked here frame by frame.
            const bool straight = !w.rig().glideLooks;
            // The glide's start, seen through its first frame.
            const double first = (w.t() - before) / zoom;
            const glm::vec3 from = local() / static_cast<float>(1.0 - outQuad(first));
            const double fromTurn = turn() / (1.0 - outQuad(first));
            // The follow step may move it along z in that frame, never in x or y.
            const glm::vec3 start = stage.transform.TransformPoint(from);
            if (straight) {
                ASSERT_LT(glm::distance(glm::vec2(start), glm::vec2(was)), 2e-3f)
                    << "the glide should start where the camera was: taking it as the stage "
                       "object's child keeps its "
                       "place; it was at ("
                    << was.x << ", " << was.y << "), the glide starts from (" << start.x << ", "
                    << start.y << ")";
            }
            glm::vec2 held(0.0f);
            double opened = -1.0;
            for (double tau = first * zoom; tau < zoom + 0.3;) {
                w.step();
                tau = w.t() - before;
                if (tau < zoom - 1e-6) {
                    if (!straight) continue;
                    const float left = static_cast<float>(1.0 - outQuad(tau / zoom));
                    const glm::vec3 expected = from * left;
                    ASSERT_LT(glm::distance(local(), expected), 2e-3f)
                        << "at " << tau << " s of a " << zoom << " s " << row.stage
                        << " glide the camera should be " << left
                        << " of its starting offset from the stage object (eased out "
                           "quadratically; the follow "
                           "step runs before the glide in a frame, so the glide is drawn), at ("
                        << expected.x << ", " << expected.y << ", " << expected.z
                        << ") in its space; drew (" << local().x << ", " << local().y << ", "
                        << local().z << ")";
                    ASSERT_NEAR(turn(), fromTurn * left, 0.05)
                        << "at " << tau << " s the camera should be turned " << fromTurn * left
                        << " degrees from the stage object's orientation";
                    ASSERT_FALSE(w.slowMotion())
                        << "no choice should open during the glide (" << tau << " s)";
                    continue;
                }
                if (held == glm::vec2(0.0f)) held = glm::vec2(stage.transform.position());
                if (row.opensChoice && opened < 0.0 && w.slowMotion()) opened = tau;
                ASSERT_LT(glm::distance(glm::vec2(w.drawn.camera.position), held), 2e-3f)
                    << "after the glide the camera should stay on the stage object's x and y, "
                       "following along z";
                ASSERT_LT(turn(), 0.05)
                    << "after the glide the camera should face as the stage object does";
            }
            if (row.opensChoice) {
                // Within a frame: the glide's first step is the touching frame's own.
                EXPECT_NEAR(opened, zoom + 1.0 / 60.0, 1.0 / 60.0 + 1e-6)
                    << "the choice should open once the zoom-in's " << zoom << " s are over";
            }
        }
    }
}

}  // namespace
