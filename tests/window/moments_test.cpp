// The game's key moments drawn in a real window (skipped without a display).
//
// The main scene is played by the autoplay bot in fixed 1/30 s frames, so each
// moment is the same frame on every run; the frame is drawn, read back and
// sampled at canvas positions where the panel or card of that moment must be.
// With ERA_SHOTS_DIR set, every moment is also written there as a PNG (that is
// how docs/screenshots/ is made).
#include "app/played_game.h"
#include "engine/core/log.h"
#include "engine/window/sdl/sdl_window.h"
#include "engine/render/gl/frame_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 540, kHeight = 960;

// The window's size: 540 x 960 for the checks; ERA_SHOTS_SIZE (such as "540x1170"
// or "1280x720") draws the same moments at another shape for screenshots, and the
// colour checks, placed for 9:16, are then skipped.
glm::ivec2 windowSize() {
    if (const char* s = std::getenv("ERA_SHOTS_SIZE"); s && *s) {
        int w = 0, h = 0;
        if (std::sscanf(s, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) return {w, h};
    }
    return {kWidth, kHeight};
}
bool atReferenceShape() {
    return windowSize() == glm::ivec2(kWidth, kHeight);
}

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

struct Rgb {
    int r, g, b;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// How far a sampled colour may be from the authored one: the canvas is drawn
// over a lit 3D scene and multisampled, so edges and blends shift a little.
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
Rgb hex(unsigned v) { return {int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255}; }

struct Shot {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    era::Letterbox box;

    Rgb at(glm::vec2 canvas) const {
        glm::vec2 p = era::canvasToPixel(box, canvas);
        size_t i = (size_t(p.y) * size_t(width) + size_t(p.x)) * 4;
        return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2)};
    }
    // Distinct colours in a coarse grid: a blank or flat frame has one or two.
    int distinctColours() const {
        std::vector<int> seen;
        for (int y = 0; y < height; y += 16) {
            for (int x = 0; x < width; x += 16) {
                size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
                int key = (rgba[i] >> 3) << 10 | (rgba[i + 1] >> 3) << 5 | (rgba[i + 2] >> 3);
                if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
            }
        }
        return int(seen.size());
    }
};

class Moments : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!haveDisplay()) return;
        era::SdlWindowOptions options;
        options.width = windowSize().x;
        options.height = windowSize().y;
        options.resizable = false;
        window_ = era::SdlWindow::create(options, reason_).release();
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        if (!haveDisplay())
            GTEST_SKIP() << "no display (DISPLAY is not set): run under xvfb-run to draw the game's moments";
        ASSERT_NE(window_, nullptr) << reason_;
    }

    void play(const std::string& policy) {
        game_ = std::make_unique<app::PlayedGame>(policy, "reload", 1);
        engine_ = &game_->runtime.engine();
        era::log().setQuiet(true);
        era::log().reset();
        game_->load(std::string(ERA_SOURCE_DIR) + "/assets/scenes/main.scene.json");
    }
    void frame() {
        engine_->canvasView = window_->canvasView();
        game_->frame();
    }
    // Frames until `until` holds (false after a minute of game time without it).
    bool playUntil(const std::function<bool()>& until) {
        for (int i = 0; i < 30 * 60; ++i) {
            if (until()) return true;
            frame();
        }
        return false;
    }
    void seconds(double s) {
        for (int i = 0; i < int(s * 30.0 + 0.5); ++i) frame();
    }
    bool shown(const char* path) const {
        era::GameObject* o = engine_->find(path);
        return o && o->activeInHierarchy();
    }
    glm::vec3 where(const char* path) const {
        era::GameObject* o = engine_->find(path);
        return o ? o->transform.position() : glm::vec3(0.0f);
    }

    Shot draw(const std::string& name) {
        era::RenderFrame out;
        game_->runtime.render(out);
        window_->present(out);
        Shot shot;
        std::string error;
        EXPECT_TRUE(window_->renderer().readLastFrame(shot.rgba, shot.width, shot.height, error)) << error;
        shot.box = era::letterbox(shot.width, shot.height);
        if (const char* dir = std::getenv("ERA_SHOTS_DIR"); dir && *dir) {
            EXPECT_TRUE(window_->screenshot(std::string(dir) + "/" + name + ".png", error)) << error;
        }
        EXPECT_GT(shot.distinctColours(), 40) << name << " looks blank";
        EXPECT_EQ(era::log().errorCount(), 0u) << era::log().lastError();
        return shot;
    }

    static era::SdlWindow* window_;
    static std::string reason_;
    std::unique_ptr<app::PlayedGame> game_;
    era::Engine* engine_ = nullptr;
};
era::SdlWindow* Moments::window_ = nullptr;
std::string Moments::reason_;

#define EXPECT_COLOUR(shot, canvas, colour, tolerance)       \
    if (atReferenceShape())                                  \
    EXPECT_PRED3(near, (shot).at(canvas), colour, tolerance) \
        << "at canvas (" << (canvas).x << ", " << (canvas).y << ")"

}  // namespace

// Authored colours of the interface (tools/content/build_content.py).
const Rgb kPink = hex(0xff5fa2), kGold = hex(0xffc93c), kGreen = hex(0x3ccf6e), kBlue = hex(0x5a6cff),
          kInk = hex(0x2b1d3a), kWhite = hex(0xffffff), kIconShade = hex(0xd9dfec),
          kEmptyHeart = hex(0xe7dcec);

bool darkerThan(Rgb c, int level) { return (c.r + c.g + c.b) / 3 < level; }

TEST_F(Moments, theMenuSaysToTapOverTheStreet) {
    play("none");
    seconds(1.0);
    ASSERT_TRUE(shown("Canvas/Menu"));
    Shot shot = draw("menu");
    EXPECT_COLOUR(shot, glm::vec2(-330, -560), kPink, 30);          // the TAP TO START pill
    if (atReferenceShape()) EXPECT_PRED2(darkerThan, shot.at({-440, 430}), 110);  // the title card
    if (atReferenceShape())
        EXPECT_FALSE(darkerThan(shot.at({0, -200}), 110))
            << "the street should show below the title";
}

TEST_F(Moments, theRunOpensWithTheErasDecadeAndName) {
    play("right");
    ASSERT_TRUE(playUntil([&] { return shown("Canvas/Intro"); }));
    seconds(0.8);
    ASSERT_TRUE(shown("Canvas/Intro")) << "the era's moment should still show";
    Shot shot = draw("intro");
    if (atReferenceShape())
        EXPECT_PRED2(darkerThan, shot.at({-500, 280}), 90);  // the band behind the title
    EXPECT_FALSE(shown("Canvas/InGame")) << "the HUD waits for play to start";
}

TEST_F(Moments, theFirstPanelHasAHandOverTheRightPiece) {
    play("right");
    ASSERT_TRUE(playUntil([&] { return shown("Canvas/Teach Hand"); }));
    seconds(0.2);  // before the bot has looked long enough to tap
    Shot shot = draw("teach");
    const glm::vec3 hand = where("Canvas/Teach Hand");
    EXPECT_COLOUR(shot, glm::vec2(hand.x, hand.y - 30), kWhite, 40);  // the fist
}

TEST_F(Moments, aCheckpointOpensAPanelOfThreeIconsUnderARunningTimer) {
    play("right");
    const char* panels[] = {"Canvas/Panels/Panel Top", "Canvas/Panels/Panel Middle", "Canvas/Panels/Panel Bottom"};
    ASSERT_TRUE(playUntil([&] {
        for (const char* p : panels)
            if (shown(p)) return true;
        return false;
    }));
    seconds(2.2);  // the bot has tapped and she has turned in the new piece; the timer is half gone
    Shot shot = draw("choice");
    // The panel's card: translucent ink, dark over any street's floor.
    if (atReferenceShape()) EXPECT_PRED2(darkerThan, shot.at({-500, -650}), 110);
    int selected = 0;
    for (float x : {-330.0f, 0.0f, 330.0f}) {
        EXPECT_COLOUR(shot, glm::vec2(x, -812), kIconShade, 16);  // below each icon
        if (near(shot.at({x, -690 - 140}), kGold, 30))
            ++selected;  // the selection frame's bottom bar
    }
    if (atReferenceShape()) EXPECT_EQ(selected, 1) << "one button should carry the selection frame";
    EXPECT_COLOUR(shot, glm::vec2(-300, -385), kGold, 30);  // the timer's fill, still running
    if (atReferenceShape())
        EXPECT_PRED2(darkerThan, shot.at({300, -385}), 90);  // ... and its emptied part
}

TEST_F(Moments, theFinishSlidesInGradeCardsAndFillsTheStyleBar) {
    play("rwr");
    ASSERT_TRUE(playUntil([&] { return shown("Canvas/Ending Bar"); }));
    seconds(2.0);  // all three cards have slid in
    Shot shot = draw("grades");
    EXPECT_COLOUR(shot, glm::vec2(290, 640), kWhite, 25);           // the top card's centre
    EXPECT_COLOUR(shot, glm::vec2(-400, -724), kGreen, 30);         // the bar's filled start
    if (atReferenceShape())
        EXPECT_PRED2(darkerThan, shot.at({405, -724}), 90);  // one wrong slot: not full
}

TEST_F(Moments, aWinShowsThePercentageHeartsAndTheNextControl) {
    play("right");
    ASSERT_TRUE(playUntil([&] { return shown("Canvas/Win"); }));
    seconds(1.2);
    Shot shot = draw("win");
    EXPECT_COLOUR(shot, glm::vec2(-420, 590), kWhite, 25);          // the result card
    EXPECT_COLOUR(shot, glm::vec2(-170, 440), kPink, 30);           // a filled heart
    EXPECT_COLOUR(shot, glm::vec2(-200, -600), kPink, 30);          // NEXT
}

TEST_F(Moments, aLossKicksTheEndingModelIntoTheAirBehindTheRetryControl) {
    play("wrong");
    ASSERT_TRUE(playUntil([&] { return shown("Canvas/Restart"); }));
    const glm::vec3 standing = where("Runner/Female/Hips");  // the runner model, hidden at the finish
    seconds(0.1);
    const glm::vec3 flying = where("Runner/EndingFemale/Hips");
    Shot shot = draw("loss");
    EXPECT_GT(flying.y, standing.y + 0.25f) << "the ending model should be in the air";
    EXPECT_LT(flying.x, standing.x - 0.4f) << "the ending model should fly away from the male";
    EXPECT_COLOUR(shot, glm::vec2(-420, 590), kWhite, 25);          // the result card
    EXPECT_COLOUR(shot, glm::vec2(-170, 440), kEmptyHeart, 20);     // 0%: no heart fills
    EXPECT_COLOUR(shot, glm::vec2(-220, -640), kBlue, 30);          // TRY AGAIN
}
