// wardrobes.h - the ending model's wardrobe and the male companion's wardrobe.
#pragma once

#include "engine/core/component.h"
#include "engine/core/list.h"
#include "game/model/records.h"

namespace game {

// Mirrors every choice on the ending model, unseen until the finish.
class FemaleContoller : public era::Component {
public:
    ERA_COMPONENT(FemaleContoller)
    static thread_local Ref<FemaleContoller> instance;

    List<Character> characterInfoList;
    List<Ref<GameObject>> topClothe;     // runtime
    List<Ref<GameObject>> middleClothe;  // runtime
    List<Ref<GameObject>> bottomClothe;  // runtime

    template <class V>
    void visit(V& v) {
        v("characterInfoList", characterInfoList);
        v.runtime("topClothe", topClothe);
        v.runtime("middleClothe", middleClothe);
        v.runtime("bottomClothe", bottomClothe);
    }

    void Awake() override { instance = this; }
    void Start() override;
    void CheckPlayerClothe(int year, int clotheID);
    void UpdateEndingFemale();

private:
    void DisableMeshes();
    void EnableMeshes();
};

// Dresses the male companion in the current level's outfit.
class MaleController : public era::Component {
public:
    ERA_COMPONENT(MaleController)
    static thread_local Ref<MaleController> instance;

    List<Character> maleChar;

    template <class V>
    void visit(V& v) {
        v("maleChar", maleChar);
    }

    void Awake() override { instance = this; }
    void Start() override { UpdateMaleClothe(); }
    void UpdateMaleClothe();
};

}  // namespace game
