// particle_system.h - particle effects with play and stop.
//
// An effect emits sprites from its object's position: a burst at play, then
// `rate` per second while playing, each living `lifetime` seconds, thrown
// upward at `speed` with some spread, pulled by `gravity`, fading out.
//
// Playing an effect whose object is inactive activates that object first: an
// effect the game plays is an effect the player sees. Playing again while it
// plays restarts the emitting time and adds a new burst to what is flying.
// Particles live in world space, so moving the object does not drag them.
// The EffectsSystem simulates effects on active objects after the frame steps
// (scaled time) and draws them. Randomness comes from era::random(), so a
// seeded run throws the same particles; storage is reserved up front, so a
// playing effect allocates nothing per frame.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/field_visit.h"
#include "engine/core/list.h"
#include "engine/core/random.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace era {

class ParticleSystem : public Component {
public:
    ERA_COMPONENT(ParticleSystem)
    float duration = 1.0f;   // emitting time of one play; looping restarts it
    bool looping = false;
    bool playOnAwake = false;
    int burst = 8;           // particles at play
    float rate = 0.0f;       // particles per second while playing
    float lifetime = 1.2f;
    float speed = 2.0f;
    float spread = 0.6f;     // sideways part of the launch direction
    float size = 0.35f;
    float gravity = -2.0f;
    glm::vec4 color{1.0f};
    std::string sprite;      // a SpriteLibrary name; empty: a round dot
    int maxParticles = 64;
    // Above 0: the effect throws from its own generator, seeded so at each play,
    // and leaves the engine's random draws (and so the game's) as they were.
    int seed = 0;

    void Play();
    void Stop();  // stops emitting and clears the particles
    // Emitting, or particles still in flight.
    bool isPlaying() const { return playing_ || !particles_.empty(); }
    bool isEmitting() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    template <class V>
    void visit(V& v) {
        v("duration", duration);
        v("looping", looping);
        v("playOnAwake", playOnAwake);
        v("burst", burst);
        v("rate", rate);
        v("lifetime", lifetime);
        v("speed", speed);
        v("spread", spread);
        v("size", size);
        v("gravity", gravity);
        v("color", color);
        v("sprite", sprite);
        v("maxParticles", maxParticles);
        v("seed", seed);
    }
    void Awake() override;
    void onEnterScene() override;
    void onLeaveScene() override;

    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        float age;
    };
    void simulate(float dt);
    const std::vector<Particle>& particles() const { return particles_; }

private:
    void emit(int count);
    bool playing_ = false;
    float playTime_ = 0.0f;
    float emitDebt_ = 0.0f;
    std::vector<Particle> particles_;
    Random own_;
};

class EffectsSystem : public System {
public:
    void lateStep(const Time& time) override;
    void extract(const Time& time, RenderFrame& out) override;
    void reserve() override;
    WalkedList<ParticleSystem*> effects;

private:
    size_t particleRoom_ = 0;
};

}  // namespace era
