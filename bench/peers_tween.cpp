// peers_tween.cpp - our tweens against tweeny on the same workload.
//
// N objects are tweened by us and N more by tweeny (the objects made in turn, so
// both sets lie alike in memory): three floats (the local position) from the
// start to (1, 2, 3), ease-out quadratic, an endless yoyo, durations 0.5 to 2 s.
// The two take turns in runs of kRound frames of 33 ms: a row reports its own
// side's time per frame, and ours also the ratio of the two (`vs_peer`,
// tweeny's time over ours), so a noisy machine moves both alike. Runs, not
// single frames in turn: at 100k tweeny touches about 50 MB a frame, which would
// push ours out of the shared cache before each of its frames and make the
// figure the memory's, not ours. The first frame of each run still pays for
// what the other side evicted.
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

#include <cstdint>  // before tweeny, which uses the fixed-width integers without it

#include <tweeny/tweeny.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kFrameMs = 33;
constexpr int kRound = 16;  // frames each side runs in a row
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
    // One frame of this row's side per iteration; after every kRound of them,
    // kRound frames of the other side, timed apart.
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    auto stepMine = [&w] { side == Side::Ours ? w.stepOurs() : w.stepPeers(); };
    auto stepOther = [&w] { side == Side::Ours ? w.stepPeers() : w.stepOurs(); };
    double mineSeconds = 0.0;
    double otherSeconds = 0.0;
    int64_t otherFrames = 0;
    uint64_t allocations = 0;
    auto otherRound = [&] {
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kRound; ++i) stepOther();
        otherSeconds += seconds(t0, Clock::now());
        otherFrames += kRound;
    };
    int64_t frame = 0;
    for (auto _ : state) {
        const uint64_t before = bench::allocations().count;
        const Clock::time_point t0 = Clock::now();
        stepMine();
        const Clock::time_point t1 = Clock::now();
        allocations += bench::allocations().count - before;
        mineSeconds += seconds(t0, t1);
        state.SetIterationTime(seconds(t0, t1));
        if (++frame % kRound == 0) otherRound();
    }
    if (otherFrames == 0) otherRound();
    if (w.ours->activeCount() != static_cast<size_t>(n)) state.SkipWithError("tweens ended");
    const double mine = mineSeconds / static_cast<double>(state.iterations());
    const double other = otherSeconds / static_cast<double>(otherFrames);
    state.counters["ns/tween"] = 1e9 * mine / n;
    if constexpr (side == Side::Ours) {
        state.counters["vs_peer"] = other / mine;
        state.counters["allocs/update"] =
            static_cast<double>(allocations) / static_cast<double>(state.iterations());
    }
}

void BM_Tween_Ours(benchmark::State& state) {
    BM_Tween<Side::Ours>(state);
}
void BM_Tween_Tweeny(benchmark::State& state) {
    BM_Tween<Side::Tweeny>(state);
}

}  // namespace

BENCHMARK(BM_Tween_Ours)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tween_Tweeny)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
