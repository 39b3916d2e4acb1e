// peers_tween.cpp - our tweens against tweeny on the same workload.
//
// N objects are tweened by us and N more by tweeny (the objects made in turn, so
// both sets lie alike in memory): three floats (the local position) from the
// start to (1, 2, 3), ease-out quadratic, an endless yoyo, durations 0.5 to 2 s.
// Every iteration advances both by one 33 ms frame, timing each: a row reports
// its own side's time, and ours also the ratio of the two (`vs_peer`, tweeny's
// time over ours), so a noisy machine moves both alike.
//
// tweeny has no loops of its own: a yoyo is turning its direction at either end,
// done inline here (its step callbacks would cost it more). It keeps the values
// it computes, so each step copies them into the target's transform, as a game
// using it would.
#include "bench/alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/serialize/registry.h"
#include "engine/standard/standard.h"
#include "engine/tween/tween.h"

#include <benchmark/benchmark.h>
#include <tweeny/tweeny.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kFrameMs = 33;
constexpr float kFrame = kFrameMs / 1000.0f;
const glm::vec3 kTo{1.0f, 2.0f, 3.0f};

int durationMs(int i) {
    return 500 + (i % 7) * 250;
}

struct PeerTween {
    tweeny::tween<float, float, float> tween;
    era::Transform* target;
};

struct Workload {
    era::ComponentRegistry registry;
    era::Engine engine{registry};
    era::TweenManager* ours = nullptr;
    std::vector<era::GameObject*> ourTargets;
    std::vector<PeerTween> peers;

    explicit Workload(int n) {
        era::installStandardSystems(engine);
        ours = &engine.system<era::TweenManager>();
        peers.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            era::GameObject& mine = engine.createObject("Ours " + std::to_string(i));
            era::GameObject& theirs = engine.createObject("Tweeny " + std::to_string(i));
            const int ms = durationMs(i);
            ours->localMove(mine, kTo, static_cast<float>(ms) / 1000.0f)
                .SetEase(era::Ease::OutQuad)
                .SetLoops(-1, era::LoopType::Yoyo);
            ourTargets.push_back(&mine);
            const glm::vec3 from = theirs.transform.localPosition;
            peers.push_back({tweeny::from(from.x, from.y, from.z)
                                 .to(kTo.x, kTo.y, kTo.z)
                                 .during(ms)
                                 .via(tweeny::easing::quadraticOut),
                             &theirs.transform});
        }
    }

    void stepOurs() { ours->update(kFrame, kFrame); }

    void stepPeers() {
        for (PeerTween& p : peers) {
            const auto& v = p.tween.step(kFrameMs, true);
            p.target->localPosition = {std::get<0>(v), std::get<1>(v), std::get<2>(v)};
            const float progress = p.tween.progress();
            if (progress >= 1.0f) {
                p.tween.backward();
            } else if (progress <= 0.0f) {
                p.tween.forward();
            }
        }
    }

    // Both sides on their first play, a few frames in: the same curve within
    // tweeny's whole milliseconds.
    bool sameWorkload() const {
        for (size_t i = 0; i < peers.size(); ++i) {
            const glm::vec3 a = ourTargets[i]->transform.localPosition;
            const glm::vec3 b = peers[i].target->localPosition;
            if (std::abs(a.x - b.x) > 0.01f || std::abs(a.y - b.y) > 0.02f ||
                std::abs(a.z - b.z) > 0.03f || !(a.z > 0.0f)) {
                return false;
            }
        }
        return true;
    }
};

enum class Side { Ours, Tweeny };

template <Side side>
void BM_Tween(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Workload w(n);
    for (int i = 0; i < 5; ++i) {
        w.stepOurs();
        w.stepPeers();
    }
    if (!w.sameWorkload()) {
        state.SkipWithError("ours and tweeny disagree on the workload");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0.0;
    double peerSeconds = 0.0;
    const bench::AllocCount before = bench::allocations();
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        w.stepOurs();
        const Clock::time_point t1 = Clock::now();
        w.stepPeers();
        const Clock::time_point t2 = Clock::now();
        const double ours = std::chrono::duration<double>(t1 - t0).count();
        const double peer = std::chrono::duration<double>(t2 - t1).count();
        oursSeconds += ours;
        peerSeconds += peer;
        state.SetIterationTime(side == Side::Ours ? ours : peer);
    }
    const bench::AllocCount after = bench::allocations();
    if (w.ours->activeCount() != static_cast<size_t>(n)) state.SkipWithError("tweens ended");
    const double tweens = static_cast<double>(n) * static_cast<double>(state.iterations());
    state.counters["ns/tween"] = 1e9 * (side == Side::Ours ? oursSeconds : peerSeconds) / tweens;
    if constexpr (side == Side::Ours) {
        state.counters["vs_peer"] = peerSeconds / oursSeconds;
        state.counters["allocs/update"] = static_cast<double>(after.count - before.count) /
                                          static_cast<double>(state.iterations());
    }
}

void BM_Tween_Ours(benchmark::State& state) {
    BM_Tween<Side::Ours>(state);
}
void BM_Tween_Tweeny(benchmark::State& state) {
    BM_Tween<Side::Tweeny>(state);
}

}  // namespace

BENCHMARK(BM_Tween_Ours)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tween_Tweeny)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
