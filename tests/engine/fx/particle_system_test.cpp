// Particle effects: play and stop, emission, lifetime, motion, fading and drawing.
#include "engine/fx/particle_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/serialize/registry.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_library.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace era {
namespace {

// Drives ParticleSystem components through a running Engine and checks particle counts, motion,
// colour and the draws handed to the renderer. Tests on the fixture's engine take a switched-off
// object from effect(), set its fields, call Play(), step time with frames() where needed, then
// read the component or extract(). The two tests about seeds build engines of their own, so each
// run starts from a known generator state. The step is 1/8 s, which binary floating point holds
// exactly, so eight frames make one second without rounding drift.
constexpr double kStep = 0.125;

class ParticleTest : public ::testing::Test {
protected:
    ParticleTest() {
        // The log is reached through a free function and outlives the fixture, so the destructor
        // has to switch quiet off again for later tests.
        log().reset();
        log().setQuiet(true);
        engine.addSystem(std::make_unique<EffectsSystem>());
    }
    ~ParticleTest() override { log().setQuiet(false); }

    // An effect on an object that starts switched off, as effects in a scene do.
    ParticleSystem& effect(const std::string& name = "Confetti") {
        GameObject& o = engine.createObject(name);
        // Switched off before the component is added, so Awake waits for activation and a test can
        // still set playOnAwake and burst.
        o.SetActive(false);
        return o.AddComponent<ParticleSystem>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kStep);
    }
    RenderFrame extract() {
        RenderFrame f;
        engine.buildRenderFrame(f);
        return f;
    }

    // Declared before the engine, which is constructed with it: members are built in this order
    // and destroyed in reverse.
    ComponentRegistry registry;
    Engine engine{registry};
};

TEST_F(ParticleTest, PlayOnAnInactiveObjectShowsIt) {
    ParticleSystem& fx = effect();
    fx.burst = 5;
    fx.Play();
    EXPECT_TRUE(fx.gameObject().activeSelf());
    frames(1);
    EXPECT_EQ(fx.particleCount(), 5);
    EXPECT_TRUE(fx.isPlaying());
    EXPECT_EQ(extract().particles.size(), 5u);
}

TEST_F(ParticleTest, PlayOnAwakeStartsWhenTheObjectIsActivatedAndPlayDoesNotBurstTwice) {
    ParticleSystem& awake = effect("On Awake");
    awake.playOnAwake = true;
    awake.burst = 4;
    awake.gameObject().SetActive(true);
    // No frame has run yet, so the burst must come from the activation itself.
    EXPECT_EQ(awake.particleCount(), 4);

    ParticleSystem& played = effect("Played");
    played.playOnAwake = true;
    played.burst = 4;
    played.Play();  // activating runs Awake, which must not add a burst of its own
    EXPECT_EQ(played.particleCount(), 4);
}

TEST_F(ParticleTest, StopClearsTheParticlesAndEndsEmission) {
    ParticleSystem& fx = effect();
    fx.burst = 6;
    fx.rate = 8;
    fx.Play();
    frames(2);
    // Makes sure Stop() has something to clear: the burst of 6 plus one a frame, as 8 per second
    // times 0.125 s is 1.
    ASSERT_GT(fx.particleCount(), 0);
    fx.Stop();
    EXPECT_EQ(fx.particleCount(), 0);
    EXPECT_FALSE(fx.isPlaying());
    frames(3);
    EXPECT_EQ(fx.particleCount(), 0);
    EXPECT_TRUE(extract().particles.empty());
}

TEST_F(ParticleTest, ParticlesExpireAfterTheirLifetime) {
    ParticleSystem& fx = effect();
    fx.burst = 6;
    fx.lifetime = 0.5f;
    // Shorter than the lifetime, so emission is over by the time the particles die and isPlaying()
    // can turn false.
    fx.duration = 0.25f;
    fx.Play();
    frames(3);  // 0.375 s old
    EXPECT_EQ(fx.particleCount(), 6);
    frames(1);  // 0.5 s
    // An age equal to the lifetime already counts as expired: four steps give exactly 0.5 s.
    EXPECT_EQ(fx.particleCount(), 0);
    EXPECT_FALSE(fx.isPlaying());
}

TEST_F(ParticleTest, EmissionFromBurstRateLoopingAndTheCap) {
    struct Case {
        const char* what;
        int burst;
        float rate, duration;
        bool looping;
        int maxParticles, frames, expected;
    };
    // Eight frames are 1 s. The rate case runs for 2 s but emits during its 1 s duration: 8 * 1 =
    // 8. A 0.5 s loop bursts at 0, 0.5 and 1.0 s, the last included because the run ends right on
    // it: 3 * 3 = 9. Adding 4 per second for 1 s makes 13.
    const Case cases[] = {
        {"burst only", 4, 0, 1, false, 64, 8, 4},
        {"rate stops after the duration", 0, 8, 1, false, 64, 16, 8},
        {"capped", 0, 8, 1, false, 5, 8, 5},
        {"looping bursts each cycle", 3, 0, 0.5f, true, 64, 8, 9},
        {"looping burst and rate", 3, 4, 0.5f, true, 64, 8, 13},
    };
    for (const Case& c : cases) {
        ParticleSystem& fx = effect(c.what);
        fx.burst = c.burst;
        fx.rate = c.rate;
        fx.duration = c.duration;
        fx.looping = c.looping;
        fx.maxParticles = c.maxParticles;
        // Longer than the runs here, so nothing expires and the count equals the number emitted.
        fx.lifetime = 100;
        fx.Play();
        frames(c.frames);
        EXPECT_EQ(fx.particleCount(), c.expected) << c.what;
        fx.Stop();
    }
}

TEST_F(ParticleTest, ParticlesFlyAlongTheObjectsUpFallAndFadeInWorldSpace) {
    ParticleSystem& fx = effect();
    GameObject& o = fx.gameObject();
    o.transform.localPosition = {1, 2, 3};
    // Turned so that its up is world -x: the launch follows it, gravity does not.
    o.transform.localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    fx.burst = 1;
    fx.spread = 0;
    fx.speed = 2;
    fx.gravity = -2;
    fx.lifetime = 1;
    fx.size = 0.5f;
    fx.color = {1, 0.5f, 0, 0.8f};
    fx.Play();
    frames(1);
    o.transform.localPosition = {50, 50, 50};  // particles already thrown stay where they are

    RenderFrame f = extract();
    ASSERT_EQ(f.particles.size(), 1u);
    const ParticleDraw& d = f.particles[0];
    EXPECT_NEAR(d.position.x, 1 - 2 * 0.125f, 1e-5f);
    // Gravity changes the velocity before the position moves: after one step the vertical speed is
    // -2 * 0.125 = -0.25, and that times 0.125 s is the drop of 0.03125. Moving first would give
    // no drop in this step.
    EXPECT_NEAR(d.position.y, 2 - 0.25f * 0.125f, 1e-5f);
    EXPECT_NEAR(d.position.z, 3, 1e-5f);
    EXPECT_FLOAT_EQ(d.size, 0.5f);
    EXPECT_FLOAT_EQ(d.color.r, 1.0f);
    // Alpha is scaled by the share of life left: 0.125 s of 1 s is gone, so 0.8 * 0.875 = 0.7.
    EXPECT_NEAR(d.color.a, 0.8f * 0.875f, 1e-6f);
    EXPECT_EQ(d.sprite, nullptr);
}

TEST_F(ParticleTest, InactiveOrDisabledEffectIsNeitherSimulatedNorDrawn) {
    ParticleSystem& fx = effect();
    fx.burst = 3;
    fx.lifetime = 0.25f;
    fx.Play();
    fx.gameObject().SetActive(false);
    // Four frames are 0.5 s, twice the lifetime, so particles that aged would be gone.
    frames(4);
    EXPECT_EQ(fx.particleCount(), 3);  // held, not aged
    EXPECT_TRUE(extract().particles.empty());
    fx.gameObject().SetActive(true);
    fx.enabled = false;
    frames(4);
    EXPECT_EQ(fx.particleCount(), 3);
    EXPECT_TRUE(extract().particles.empty());
}

TEST_F(ParticleTest, SameSeedThrowsTheSameParticlesWithoutReallocating) {
    auto run = [](uint64_t seed) {
        ComponentRegistry reg;
        Engine e(reg);
        e.addSystem(std::make_unique<EffectsSystem>());
        e.random.seed(seed);
        auto& fx = e.createObject("Sparks").AddComponent<ParticleSystem>();
        fx.rate = 40;
        fx.looping = true;
        fx.maxParticles = 32;
        fx.Play();
        // Taken after Play() and compared after the run: a different address would mean the buffer
        // was reallocated while emitting.
        const void* storage = fx.particles().data();
        for (int i = 0; i < 60; ++i) e.frame(kStep);
        EXPECT_EQ(fx.particles().data(), storage) << "the particle storage moved";
        std::vector<glm::vec3> at;
        for (const auto& p : fx.particles()) at.push_back(p.position);
        return at;
    };
    std::vector<glm::vec3> a = run(7), b = run(7), c = run(8);
    ASSERT_EQ(a.size(), 32u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// An effect with a seed of its own throws the same particles at every play and
// takes nothing from the engine's draws, so adding one to a scene changes no
// other random outcome; without one it draws from the engine as before.
TEST_F(ParticleTest, AnEffectWithItsOwnSeedLeavesTheEnginesDrawsAlone) {
    auto run = [](int seed, bool play) {
        ComponentRegistry reg;
        Engine e(reg);
        e.addSystem(std::make_unique<EffectsSystem>());
        e.random.seed(3);
        auto& fx = e.createObject("Confetti").AddComponent<ParticleSystem>();
        fx.seed = seed;
        fx.burst = 10;
        std::vector<glm::vec3> thrown;
        if (play) {
            fx.Play();
            for (const auto& p : fx.particles()) thrown.push_back(p.velocity);
        }
        // The draw after the play is the probe: it should match the untouched run when the effect
        // took nothing from the generator.
        return std::make_pair(e.random.Range(0, 1000000), thrown);
    };
    // Seed 0 stands for no seed of its own. Nothing is played here, which gives the baseline draw.
    const int untouched = run(0, false).first;
    EXPECT_EQ(run(5, true).first, untouched) << "a seeded effect drew from the engine";
    EXPECT_NE(run(0, true).first, untouched) << "an unseeded effect draws from the engine";
    EXPECT_EQ(run(5, true).second, run(5, true).second);
    EXPECT_NE(run(5, true).second, run(6, true).second);
}

TEST_F(ParticleTest, SpriteIsResolvedByNameFromTheSpriteLibrary) {
    engine.addSystem(std::make_unique<RenderSystem>());
    auto& library = engine.createObject("Sprites").AddComponent<SpriteLibrary>();
    SpriteDef star;
    star.name = "Star";
    SpriteShapeDef shape;
    shape.kind = static_cast<int>(SpriteShape::Kind::Triangle);
    shape.color = {1, 1, 0, 1};
    star.shapes = {shape};
    library.sprites = {star};

    ParticleSystem& known = effect("Stars");
    known.sprite = "Star";
    known.burst = 1;
    known.Play();
    ParticleSystem& unknown = effect("Unknown");
    unknown.sprite = "Nothing";
    unknown.burst = 1;
    unknown.Play();

    RenderFrame f = extract();
    ASSERT_EQ(f.particles.size(), 2u);
    ASSERT_NE(f.particles[0].sprite, nullptr);
    ASSERT_EQ(f.particles[0].sprite->size(), 1u);
    EXPECT_EQ((*f.particles[0].sprite)[0].kind, SpriteShape::Kind::Triangle);
    // An unknown name does not drop the particle: it is still drawn, with a null sprite.
    EXPECT_EQ(f.particles[1].sprite, nullptr);
}

}  // namespace
}  // namespace era
