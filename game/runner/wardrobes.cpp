// wardrobes.cpp - the ending model's mirror of every choice, the male companion's
// outfit of the level's year, and the kick animation's relay.
#include "game/runner/wardrobes.h"

#include "engine/render/mesh_renderer.h"
#include "game/level/level_generator.h"
#include "game/level/level_info.h"
#include "game/runner/player_controller.h"

#include <vector>

namespace game {

thread_local Ref<FemaleContoller> FemaleContoller::instance = Ref<FemaleContoller>::named("FemaleContoller.instance");
thread_local Ref<MaleController> MaleController::instance = Ref<MaleController>::named("MaleController.instance");

// ---- FemaleContoller

void FemaleContoller::Start() {
    // Before the pieces go: whatever the scene shows of the ending model stops drawing.
    DisableMeshes();
    takeOffAndCollect(characterInfoList, topClothe, middleClothe, bottomClothe);
}

// The runner's choice, worn unseen by the ending model until the finish.
void FemaleContoller::CheckPlayerClothe(int year, int clotheID) {
    for (Character& c : characterInfoList) {
        if (c._year != year) continue;
        Clothing* piece = pieceFor(c, clotheID);
        if (!piece) continue;
        List<Ref<GameObject>>& slot =
            clotheID == 0 ? topClothe : clotheID == 1 ? middleClothe : bottomClothe;
        for (Ref<GameObject>& worn : slot) worn->SetActive(false);
        piece->clotheObj->SetActive(true);
    }
    DisableMeshes();
}

void FemaleContoller::UpdateEndingFemale() {
    for (Character& c : characterInfoList) {
        c._top.clotheObj->SetActive(false);
        c._middle.clotheObj->SetActive(false);
        c._bottom.clotheObj->SetActive(false);
    }
    DisableMeshes();
}

void FemaleContoller::DisableMeshes() {
    gameObject().ForEachComponentInChildren<era::SkinnedMeshRenderer>(
        [](era::SkinnedMeshRenderer& mesh) { mesh.enabled = false; });
}

void FemaleContoller::EnableMeshes() {
    gameObject().ForEachComponentInChildren<era::SkinnedMeshRenderer>(
        [](era::SkinnedMeshRenderer& mesh) { mesh.enabled = true; });
}

// ---- MaleController

// Wears every outfit of the current level's year, and nothing else.
void MaleController::UpdateMaleClothe() {
    for (Character& c : maleChar) {
        const bool levelYear =
            c._year ==
            LevelGenerator::instance->thisLevel->RequireComponent<LevelInfo>("LevelInfo")
                .levelClothe->_year;
        c._top.clotheObj->SetActive(levelYear);
        c._middle.clotheObj->SetActive(levelYear);
        c._bottom.clotheObj->SetActive(levelYear);
    }
}

}  // namespace game
