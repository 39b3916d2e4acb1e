// standard.h - the engine's own component types and systems, in one call.
#pragma once

namespace era {

class ComponentRegistry;
class Engine;

// Registers Canvas, Image, Button, Text, TextMesh, SpriteLibrary, BoxCollider,
// Rigidbody, Joint, Animator, ParticleSystem, MeshRenderer, SkinnedMeshRenderer, Camera.
void registerEngineComponents(ComponentRegistry& registry);
// Adds the UI, physics, animation, effects, tween and render systems, in frame order.
void installStandardSystems(Engine& engine);

}  // namespace era
