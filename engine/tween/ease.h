// ease.h - Penner's easing equations: the shape of a tween's progress over its time.
//
//   float p = era::evaluate(era::Ease::OutQuad, 0.5f);  // 0.75
//
// t is the fraction of the tween's time, 0..1 (clamped); the result is the
// fraction of the way from the start value to the end value. evaluate() returns
// exactly 0 at t = 0 and exactly 1 at t = 1 for every easing, so a tween lands on
// its end value; in between, Back and Elastic overshoot (the result leaves 0..1).
//
// The constants are Penner's: Back overshoots with s = 1.70158 (InOutBack with
// s x 1.525), Elastic has amplitude 1 and period 0.3 (InOutElastic 0.45).
#pragma once

namespace era {

// One family a line.
// clang-format off
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};
// clang-format on

// The tween library's default: ease-out quadratic.
constexpr Ease kDefaultEase = Ease::OutQuad;

namespace ease_detail {
// The curve of one easing for 0 < t < 1.
double curve(Ease ease, double t);
inline double outQuad(double t) {
    const double u = 1.0 - t;
    return 1.0 - u * u;
}
}  // namespace ease_detail

// Inline for the ends and the default easing, which is most of a frame's tweens.
inline float evaluate(Ease ease, float t) {
    if (!(t > 0.0f)) return 0.0f;  // NaN reads as the start
    if (t >= 1.0f) return 1.0f;
    if (ease == Ease::OutQuad) return static_cast<float>(ease_detail::outQuad(t));
    return static_cast<float>(ease_detail::curve(ease, t));
}

// "OutQuad"; "?" for a value outside the enumeration.
const char* easeName(Ease ease);

}  // namespace era
