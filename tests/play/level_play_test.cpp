// Whole levels of the real main scene, first tap to result, through the real pointer path.
#include "play_world.h"

#include "engine/core/render_frame.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "game/flow/game_preferences.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/presentation/ui_controller.h"
#include "game/runner/player_controller.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <vector>

namespace {

using play::PlayWorld;

struct PolicyCase {
    const char* policy;
    int rightSlots;
    bool won;
    int percentage;
};

class PolicyPlay : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(PolicyPlay, aLevelEndsAsItsChoicesDeserve) {
    const PolicyCase& c = GetParam();
    PlayWorld w(c.policy, "reload", 7);
    ASSERT_TRUE(w.playLevels(1));
    const app::LevelResult& r = w.bot.results().at(0);
    int right = 0;
    for (int g : r.grades) right += g == 5;
    EXPECT_EQ(right, c.rightSlots);
    EXPECT_EQ(r.won, c.won);
    EXPECT_EQ(r.percentage, c.percentage);
    // The level takes a player-sized time, menu to result.
    EXPECT_GT(w.engine->time.unscaledTime, 20.0);
    EXPECT_LT(w.engine->time.unscaledTime, 40.0);
    EXPECT_EQ(era::log().errorCount(), 0u) << era::log().lastError();
}

INSTANTIATE_TEST_SUITE_P(Policies, PolicyPlay,
                         ::testing::Values(PolicyCase{"right", 3, true, 100},
                                           PolicyCase{"rrw", 2, true, 66},
                                           PolicyCase{"rww", 1, false, 33},
                                           PolicyCase{"wrong", 0, false, 0},
                                           PolicyCase{"nnn", 0, false, 0}),
                         [](const ::testing::TestParamInfo<PolicyCase>& info) {
                             return std::string(info.param.policy);
                         });

TEST(LevelPlay, eachCheckpointOpensEachPanelOnceUnderSlowMotion) {
    PlayWorld w("right", "reload", 3);
    auto* gen = game::LevelGenerator::instance.get();
    ASSERT_NE(gen, nullptr);
    std::vector<const era::GameObject*> opened;
    const era::GameObject* showing = nullptr;
    float lowestScale = 1.0f;
    while (w.bot.results().empty() && w.engine->time.unscaledTime < 120.0) {
        w.frame();
        const era::GameObject* now = nullptr;
        for (const auto& p : gen->panels) {
            if (p->activeInHierarchy()) now = p.get();
        }
        if (now && now != showing) opened.push_back(now);
        showing = now;
        lowestScale = std::min(lowestScale, era::time().timeScale);
    }
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_NE(opened[1], opened[2]);
    EXPECT_NE(opened[0], opened[2]);
    auto* player = game::PlayerController::instance.get();
    EXPECT_FLOAT_EQ(lowestScale, player->slowMotionSpeed);
    EXPECT_FLOAT_EQ(era::time().timeScale, 1.0f);
}

TEST(LevelPlay, aLossKicksTheEndingModelWellClearOfTheCouple) {
    PlayWorld w("wrong", "reload", 11);
    ASSERT_TRUE(w.playLevels(1));
    auto* player = game::PlayerController::instance.get();
    era::GameObject& hips = w.engine->find("Runner/EndingFemale/Hips")->transform.gameObject();
    glm::vec3 male = player->MaleAnim->gameObject().transform.position();
    w.watch(2.0);  // the kick lands, she flies and falls
    glm::vec3 landed = hips.transform.position();
    EXPECT_GT(glm::length(glm::vec2(landed.x - male.x, landed.z - male.z)), 4.0f);
    auto* body = hips.GetComponent<era::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(game::UIController::instance->restartPanel->activeInHierarchy());
}

// On a tall phone the interface keeps to the screen's edges: the HUD at the top,
// the open panel at the bottom, every part of them on the screen, and neither over
// the other (nor left floating where a 9:16 canvas would have put them).
TEST(LevelPlay, OnATallPhoneTheHudAndThePanelKeepToTheScreensEdges) {
    PlayWorld w("right", "reload", 2);
    const glm::vec2 extent(1080.0f, 1080.0f * 19.5f / 9.0f);
    w.engine->canvasView.extent = extent;
    auto* gen = game::LevelGenerator::instance.get();
    std::string open;
    while (open.empty() && w.engine->time.unscaledTime < 60.0) {
        w.frame();
        for (const auto& p : gen->panels)
            if (p->activeInHierarchy()) open = p->path();
    }
    ASSERT_FALSE(open.empty());
    era::RenderFrame f;
    w.runtime.render(f);
    float hudTop = -1e9f, hudBottom = 1e9f, panelTop = -1e9f, panelBottom = 1e9f;
    for (const era::CanvasItem& item : f.canvas) {
        if (item.kind != era::CanvasItem::Kind::Image || !item.object) continue;
        const std::string path = item.object->path();
        const bool hud =
            path.rfind("Canvas/InGame/", 0) == 0 && path.find("Timer") == std::string::npos;
        const bool panel = path.rfind(open, 0) == 0;
        if (!hud && !panel) continue;
        const glm::vec2 half = glm::abs(item.size) * 0.5f;
        EXPECT_LE(std::fabs(item.center.x) + half.x, extent.x * 0.5f + 0.5f) << path;
        EXPECT_LE(std::fabs(item.center.y) + half.y, extent.y * 0.5f + 0.5f)
            << path << " is off the screen";
        if (hud) {
            hudTop = std::max(hudTop, item.center.y + half.y);
            hudBottom = std::min(hudBottom, item.center.y - half.y);
        } else {
            panelTop = std::max(panelTop, item.center.y + half.y);
            panelBottom = std::min(panelBottom, item.center.y - half.y);
        }
    }
    EXPECT_GT(hudTop, extent.y * 0.5f - 60.0f) << "the HUD should sit at the top edge";
    EXPECT_LT(panelBottom, -extent.y * 0.5f + 120.0f) << "the panel should sit at the bottom edge";
    EXPECT_GT(hudBottom, panelTop) << "the HUD and the panel overlap";
}

// Whether a world point is inside the main camera's view at the reference canvas's shape.
bool inView(const glm::vec3& point) {
    const era::Camera* cam = era::Camera::main();
    if (!cam) return false;
    const era::Transform& t = cam->transform();
    const glm::vec3 local = glm::inverse(t.rotation()) * (point - t.position());  // z forward
    if (local.z <= cam->nearClip) return false;
    const float halfY = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    const float halfX = halfY * era::kCanvasWidth / era::kCanvasHeight;
    // Inside the middle nine tenths: a figure at the very edge is not in view.
    return std::fabs(local.x / local.z) <= 0.9f * halfX &&
           std::fabs(local.y / local.z) <= 0.9f * halfY;
}

// From the last choice to the grade cards the camera turns round behind the couple
// and back to their front: one of them is in view on every frame of it.
TEST(LevelPlay, theCameraKeepsTheCoupleInViewFromTheLastChoiceToTheGrades) {
    PlayWorld w("right", "reload", 4);
    auto* player = game::PlayerController::instance.get();
    auto* gen = game::LevelGenerator::instance.get();
    era::GameObject* her = w.engine->find("Runner/Female/Hips");
    era::GameObject* him = w.engine->find("Runner/Male/Figure/Hips");
    ASSERT_TRUE(her && him);
    auto panelOpen = [&] {
        for (const auto& p : gen->panels)
            if (p->activeInHierarchy()) return true;
        return false;
    };
    bool started = false;  // the runner has set off
    while (w.engine->time.unscaledTime < 60.0 &&
           !(player->chechPointsCounter >= 3 && !panelOpen())) {
        w.frame();
    }
    ASSERT_GE(player->chechPointsCounter, 3);
    int unseen = 0, frames = 0;
    while (w.engine->time.unscaledTime < 60.0) {
        w.frame();
        if (player->currentSpeed > 0.0f) started = true;
        // On through the finish and the grade camera's glide, to the grade cards.
        if (started && player->currentSpeed == 0.0f &&
            game::UIController::instance->finalGrades[0]->activeSelf())
            break;
        ++frames;
        if (!inView(her->transform.position()) && !inView(him->transform.position())) {
            ++unseen;
            auto c = era::Camera::main()->transform().position();
            auto f = era::Camera::main()->transform().forward();
            auto h = her->transform.position();
            printf("f%d cam %.2f %.2f %.2f fwd %.2f %.2f %.2f her %.2f %.2f %.2f\n", frames, c.x,
                   c.y, c.z, f.x, f.y, f.z, h.x, h.y, h.z);
        }
    }
    EXPECT_GT(frames, 30);
    EXPECT_EQ(unseen, 0) << "frames with nobody in view, of " << frames;
}

// The kick lands on her: as the restart panel shows (the kick's moment), his
// kicking foot has reached her body, not the air in front of it.
TEST(LevelPlay, theCompanionsKickReachesTheEndingModel) {
    PlayWorld w("wrong", "reload", 11);
    era::GameObject* foot = w.engine->find("Runner/Male/Figure/Hips/LegR/FootR");
    era::GameObject* her = w.engine->find("Runner/EndingFemale/Hips");
    ASSERT_NE(foot, nullptr);
    ASSERT_NE(her, nullptr);
    auto* ui = game::UIController::instance.get();
    glm::vec3 target{0.0f};
    while (!ui->restartPanel->activeInHierarchy() && w.engine->time.unscaledTime < 60.0) {
        target = her->transform.position();  // where she stood, before the impulse moves her
        w.frame();
    }
    ASSERT_TRUE(ui->restartPanel->activeInHierarchy());
    const glm::vec3 toe = foot->transform.position();
    const float gap = glm::length(glm::vec2(target.x - toe.x, target.z - toe.z));
    // Her hips are about 0.36 m across: a foot within half that of her middle touches her.
    EXPECT_LT(gap, 0.2f) << "the kick lands " << gap << " m from her middle";
}

// He turns to her before the kick as a person does, about the vertical only,
// although her pivot (at her hips) sits 0.8 higher than his (at his feet); and
// nothing in his kick tips his figure over either way.
TEST(LevelPlay, aLossTurnsTheCompanionToTheEndingModelStayingUpright) {
    PlayWorld w("wrong", "reload", 11);
    auto* player = game::PlayerController::instance.get();
    era::Transform& male = player->MaleAnim->gameObject().transform;
    era::GameObject* hips = w.engine->find("Runner/Male/Figure/Hips");
    ASSERT_NE(hips, nullptr);
    auto tilt = [](const era::Transform& t) {
        return glm::degrees(std::acos(std::clamp(t.up().y, -1.0f, 1.0f)));
    };
    float worstMale = 0.0f, worstHips = 0.0f;
    auto look = [&] {
        worstMale = std::max(worstMale, tilt(male));
        worstHips = std::max(worstHips, tilt(hips->transform));
    };
    while (w.bot.results().empty() && w.engine->time.unscaledTime < 60.0) {
        w.frame();
        look();
    }
    ASSERT_FALSE(w.bot.results().empty());
    ASSERT_FALSE(w.bot.results()[0].won);
    for (int i = 0; i < 30; ++i) {  // the half-second turn and the kick are over
        w.engine->frame(1.0 / 30.0, {});
        look();
    }
    EXPECT_LT(worstMale, 0.5f) << "degrees off upright";
    EXPECT_LT(worstHips, 10.0f) << "degrees his figure leans";
    // Facing her: the level direction to the ending model's own (unmoved) pivot.
    glm::vec3 toHer = player->endingFemale->transform.position() - male.position();
    glm::vec2 want = glm::normalize(glm::vec2(toHer.x, toHer.z));
    glm::vec2 facing = glm::normalize(glm::vec2(male.forward().x, male.forward().z));
    EXPECT_GT(glm::dot(want, facing), std::cos(glm::radians(1.0f)));
}

TEST(LevelPlay, theEndingModelWearsTheChosenPiecesAtTheFinish) {
    PlayWorld w("right", "reload", 5);
    ASSERT_TRUE(w.playLevels(1));
    auto* player = game::PlayerController::instance.get();
    EXPECT_FALSE(player->female->activeSelf());
    int year = player->currantChar->_year;
    for (const char* slot : {"Top", "Middle", "Bottom"}) {
        std::string path = "Runner/EndingFemale/Wardrobe/" + std::to_string(year) + "/" + slot + " " +
                           std::to_string(year);
        era::GameObject* piece = w.engine->find(path);
        ASSERT_NE(piece, nullptr) << path;
        EXPECT_TRUE(piece->activeInHierarchy()) << path;
        std::vector<era::SkinnedMeshRenderer*> meshes;
        piece->GetComponentsInChildren(meshes);
        ASSERT_FALSE(meshes.empty());
        EXPECT_TRUE(meshes.front()->enabled) << path << " should be drawn at the finish";
    }
}

TEST(LevelPlay, goingOnByReloadStoresTheNextLevelAndPlaysIt) {
    PlayWorld w("right", "reload", 2);
    ASSERT_TRUE(w.playLevels(2));
    EXPECT_EQ(w.bot.results()[0].levelIndex, 0);
    EXPECT_EQ(w.bot.results()[1].levelIndex, 1);
    EXPECT_NE(w.bot.results()[0].year, w.bot.results()[1].year);
    EXPECT_EQ(w.engine->sceneLoads(), 2u);
    EXPECT_EQ(game::GamePreferences::GetLevel(), 1);
}

TEST(LevelPlay, goingOnInPlaceAdvancesWithoutAReloadAndKeepsThreeLevelCopies) {
    PlayWorld w("right", "advance", 2);
    ASSERT_TRUE(w.playLevels(3, 400.0));
    EXPECT_EQ(w.engine->sceneLoads(), 1u);
    EXPECT_EQ(w.bot.results()[2].levelIndex, 2);
    auto* gen = game::LevelGenerator::instance.get();
    EXPECT_EQ(gen->previousLevel.Count(), 1);
    int copies = 0;
    for (era::Transform* child : gen->gameObject().transform.children()) {
        if (child->gameObject().GetComponent<game::LevelInfo>()) ++copies;
    }
    EXPECT_EQ(copies, 3);
}

TEST(LevelPlay, aRestartReplaysTheSameLevel) {
    PlayWorld w("wrong", "reload", 4);
    ASSERT_TRUE(w.playLevels(2));
    EXPECT_EQ(w.bot.results()[0].year, w.bot.results()[1].year);
    EXPECT_EQ(w.bot.results()[1].levelIndex, 0);
}

// A level file deleted, then cut short, while the game runs: NEXT warns
// (trace `warning`) and leaves the won level on screen instead of ending the
// game; once the file is back, NEXT plays the next level.
TEST(LevelPlay, aReloadFromADamagedLevelFileWarnsAndPlaysOn) {
    namespace fs = std::filesystem;
    era::testing::TempDir dir("era-play-reload");
    fs::copy(std::string(ERA_SOURCE_DIR) + "/assets", dir.path(), fs::copy_options::recursive);
    PlayWorld w("right", "reload", 2, dir.path().string());
    ASSERT_TRUE(w.playLevels(1));
    const fs::path level = dir / "levels/1920s.json";
    const std::string good = era::testing::readBytes(level);

    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "cut short");
        if (deleted) {
            fs::remove(level);
        } else {
            era::testing::writeBytes(level, good.substr(0, good.size() / 2));
        }
        const uint64_t warnings = era::log().warningCount();
        for (int i = 0; i < 30 * 10 && era::log().warningCount() == warnings; ++i) w.frame();
        ASSERT_GT(era::log().warningCount(), warnings) << "NEXT was never tapped";
        EXPECT_NE(era::log().lastWarning().find(level.string()), std::string::npos) << era::log().lastWarning();
        EXPECT_EQ(w.engine->sceneLoads(), 1u);
        w.seconds(2.0);
        EXPECT_EQ(w.bot.results().size(), 1u);
        EXPECT_EQ(w.engine->sceneLoads(), 1u);
    }

    era::testing::writeBytes(level, good);
    ASSERT_TRUE(w.playLevels(2));
    EXPECT_EQ(w.engine->sceneLoads(), 2u);
    EXPECT_TRUE(w.bot.results()[1].won);
}

}  // namespace
