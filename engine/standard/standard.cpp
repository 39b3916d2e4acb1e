#include "engine/standard/standard.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shape_library.h"
#include "engine/serialize/registry.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

namespace era {

void registerEngineComponents(ComponentRegistry& r) {
    r.add<Canvas>();
    r.add<Image>();
    r.add<Button>();
    r.add<Text>();
    r.add<TextMesh>();
    r.add<SpriteLibrary>();
    r.add<ShapeLibrary>();
    r.add<BoxCollider>();
    r.add<Rigidbody>();
    r.add<Joint>();
    r.add<Animator>();
    r.add<ParticleSystem>();
    r.add<MeshRenderer>();
    r.add<SkinnedMeshRenderer>();
    r.add<Camera>();
}

void installStandardSystems(Engine& e) {
    // Added in the order their hooks should run within each phase of a frame.
    e.addSystem(std::make_unique<UISystem>());
    e.addSystem(std::make_unique<Physics>());
    e.addSystem(std::make_unique<AnimationSystem>());
    e.addSystem(std::make_unique<EffectsSystem>());
    e.addSystem(std::make_unique<TweenManager>());
    e.addSystem(std::make_unique<RenderSystem>());
}

}  // namespace era
