// particle_system.cpp - emitting, moving and drawing particles.
#include "engine/fx/particle_system.h"

#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_library.h"

#include <algorithm>
#include <cmath>

namespace era {

namespace {

// Prefers the engine that owns the component's object over the thread's current one.
Engine* engineOf(const Component& c) {
    if (c.owner() && c.owner()->world) return c.owner()->world;
    return Engine::current();
}

bool runs(const ParticleSystem& fx) {
    const GameObject* o = fx.owner();
    return fx.enabled && o && !o->pendingDestroy && o->activeInHierarchy();
}

}  // namespace

// ---- Playing ------------------------------------------------------------------

void ParticleSystem::Awake() {
    particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    // Play() may be what activated the object; it has started playing already.
    if (playOnAwake && !playing_) Play();
}

void ParticleSystem::Play() {
    // Set before SetActive() below, which can lead to Awake(): seeing playing_ true, Awake() does
    // not start a second play with a second burst.
    playing_ = true;
    playTime_ = 0.0f;
    emitDebt_ = 0.0f;
    // Reseeding on each play makes a seeded effect repeat the same random sequence.
    if (seed > 0) own_.seed(static_cast<uint64_t>(seed));
    GameObject& o = gameObject();
    if (!o.activeSelf()) {
        particles_.clear();  // left over from before the object was switched off
        o.SetActive(true);
    }
    emit(burst);
}

// Removes living particles at once, unlike an effect that reaches its duration in simulate(),
// whose particles live out their time.
void ParticleSystem::Stop() {
    playing_ = false;
    emitDebt_ = 0.0f;
    particles_.clear();
}

void ParticleSystem::emit(int count) {
    size_t cap = static_cast<size_t>(std::max(0, maxParticles));
    if (count <= 0 || particles_.size() >= cap) return;
    // maxParticles may have been raised since the last reserve.
    if (particles_.capacity() < cap) particles_.reserve(cap);
    Engine* e = engineOf(*this);
    // A seeded effect draws from its own generator, so other users of the engine's random numbers
    // cannot disturb it.
    Random& rng = seed > 0 ? own_ : e ? e->random : random();
    glm::vec3 origin = transform().position();
    glm::vec3 up = transform().up();
    for (int i = 0; i < count && particles_.size() < cap; ++i) {
        glm::vec3 dir = up + spread * rng.insideUnitSphere();
        float len = glm::length(dir);
        // A random offset opposite to `up` can nearly cancel it; falling back to `up` avoids
        // dividing by almost zero. The result has length 1, so particles start at the same speed.
        dir = len > 1e-4f ? dir / len : up;
        particles_.push_back({origin, dir * speed, 0.0f});
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0.0f) return;  // a paused clock holds the effect still
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= lifetime) {
            p = particles_.back();  // order does not matter; shifting would
            particles_.pop_back();
            // The index stays put, so the particle just moved into this slot gets its own step
            // too.
            continue;
        }
        // Velocity changes before position: from rest with gravity -10 and dt 0.1, velocity
        // becomes -1 and the particle moves -0.1 in this same step.
        p.velocity.y += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!playing_) return;
    playTime_ += dt;
    if (rate > 0.0f) {
        // Carries fractions of a particle between frames: at rate 50 and dt 0.016, the first step
        // owes 0.8 and emits none, the second owes 1.6, emits 1 and keeps 0.6. Particles refused
        // by the cap in emit() are not owed later.
        emitDebt_ += rate * dt;
        int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        emit(n);
    }
    if (playTime_ >= duration) {
        // Keeps the overshoot, so loops do not drift: 2.01 of a duration of 2 continues at 0.01. A
        // step spanning several durations gives one burst. The zero test keeps fmod from returning
        // NaN.
        if (looping && duration > 0.0f) {
            playTime_ = std::fmod(playTime_, duration);
            emit(burst);
        } else {
            playing_ = false;
        }
    }
}

// ---- Registration -------------------------------------------------------------

void ParticleSystem::onEnterScene() {
    particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    Engine* e = engineOf(*this);
    if (auto* s = e ? e->findSystem<EffectsSystem>() : nullptr) s->effects.add(this);
}

void ParticleSystem::onLeaveScene() {
    Engine* e = engineOf(*this);
    if (auto* s = e ? e->findSystem<EffectsSystem>() : nullptr) {
        s->effects.remove(this);
    }
}

// ---- System -------------------------------------------------------------------

void EffectsSystem::lateStep(const Time& time) {
    const float dt = time.deltaTime;
    effects.walk([&](ParticleSystem* fx) {
        // Skipped effects are frozen: their particles neither move nor age until the effect runs
        // again.
        if (runs(*fx)) fx->simulate(dt);
    });
}

void EffectsSystem::reserve() {
    // Summed afresh from the effects registered now; extract() requests this much room in the
    // frame.
    particleRoom_ = 0;
    for (const ParticleSystem* fx : effects) particleRoom_ += static_cast<size_t>(std::max(0, fx->maxParticles));
}

void EffectsSystem::extract(const Time&, RenderFrame& out) {
    out.reserve(0, 0, particleRoom_, 0, 0);
    Engine* e = Engine::current();
    const RenderSystem* render = e ? e->findSystem<RenderSystem>() : nullptr;
    for (ParticleSystem* fx : effects) {
        if (!runs(*fx) || fx->particles().empty()) continue;

        // The library keeps the converted shapes, so the frame may point at them.
        const std::vector<SpriteShape>* sprite = nullptr;
        if (!fx->sprite.empty() && render) {
            for (const SpriteLibrary* lib : render->libraries) {
                // The first library that knows the name wins; if none does, sprite stays null.
                if ((sprite = lib->shapes(fx->sprite))) break;
            }
            if (sprite && sprite->empty()) sprite = nullptr;  // an icon-only sprite: a dot
        }

        // Avoids dividing by zero for a lifetime of 0, whose particles can be drawn once before
        // simulate() removes them.
        float life = fx->lifetime > 0.0f ? fx->lifetime : 1.0f;
        for (const ParticleSystem::Particle& p : fx->particles()) {
            ParticleDraw d;
            d.position = p.position;
            d.size = fx->size;
            d.color = fx->color;
            // Fades linearly with age: at 0.5 of a lifetime of 2, alpha is 0.75 of the effect's
            // own.
            d.color.a *= std::clamp(1.0f - p.age / life, 0.0f, 1.0f);
            d.sprite = sprite;
            out.particles.push_back(d);
        }
    }
}

}  // namespace era
