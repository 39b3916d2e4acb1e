// time.h - the frame clock: scaled and real deltas, time scale, fixed physics step.
//
// The engine hands time in once per frame (beginFrame); nothing reads a system
// clock. Scaled delta = real delta x time scale, with the real delta capped at
// 1/3 s so a stall (a debugger, a hidden window) cannot teleport the runner.
#pragma once

#include <cstdint>

namespace era {

struct Time {
    static constexpr double kMaxRealDelta = 1.0 / 3.0;

    double time = 0.0;               // scaled seconds since the scene clock began
    double unscaledTime = 0.0;       // real seconds
    float deltaTime = 0.0f;          // scaled delta of this frame
    float unscaledDeltaTime = 0.0f;  // real delta of this frame (capped)
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;    // scaled seconds per physics step
    double fixedTime = 0.0;          // scaled time the physics has reached
    uint64_t frameCount = 0;
    int targetFrameRate = -1;        // the window loop honours it; -1 = platform default

    void beginFrame(double realDelta) {
        if (realDelta < 0.0) realDelta = 0.0;
        if (realDelta > kMaxRealDelta) realDelta = kMaxRealDelta;
        unscaledDeltaTime = static_cast<float>(realDelta);
        deltaTime = static_cast<float>(realDelta * timeScale);
        unscaledTime += realDelta;
        time += static_cast<double>(deltaTime);
    }
};

}  // namespace era
