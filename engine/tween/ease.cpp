// ease.cpp - Penner's easing equations, written from his "Robert Penner's Easing
// Equations" (2001) in the normalised form: t and the result are fractions 0..1.
#include "engine/tween/ease.h"

#include <cmath>

namespace era {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;
constexpr double kElasticPeriod = 0.3;
constexpr double kElasticPeriodInOut = 0.45;

double outBounce(double t) {
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1.0 / d) return n * t * t;
    if (t < 2.0 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// Amplitude 1, so the phase shift is a quarter period.
double inElastic(double t, double period) {
    double s = period / 4.0;
    t -= 1.0;
    return -(std::pow(2.0, 10.0 * t) * std::sin((t - s) * 2.0 * kPi / period));
}

double outElastic(double t, double period) {
    double s = period / 4.0;
    return std::pow(2.0, -10.0 * t) * std::sin((t - s) * 2.0 * kPi / period) + 1.0;
}

double power(double t, int n) {
    double r = 1.0;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

double inPower(double t, int n) {
    return power(t, n);
}
double outPower(double t, int n) {
    return 1.0 - power(1.0 - t, n);
}
double inOutPower(double t, int n) {
    if (t < 0.5) return 0.5 * power(2.0 * t, n);
    return 1.0 - 0.5 * power(2.0 - 2.0 * t, n);
}

double ease(Ease e, double t) {
    switch (e) {
        case Ease::Linear:
            return t;

        case Ease::InSine:
            return 1.0 - std::cos(t * kPi / 2.0);
        case Ease::OutSine:
            return std::sin(t * kPi / 2.0);
        case Ease::InOutSine:
            return -0.5 * (std::cos(kPi * t) - 1.0);

        case Ease::InQuad:
            return inPower(t, 2);
        case Ease::OutQuad:
            return ease_detail::outQuad(t);
        case Ease::InOutQuad:
            return inOutPower(t, 2);
        case Ease::InCubic:
            return inPower(t, 3);
        case Ease::OutCubic:
            return outPower(t, 3);
        case Ease::InOutCubic:
            return inOutPower(t, 3);
        case Ease::InQuart:
            return inPower(t, 4);
        case Ease::OutQuart:
            return outPower(t, 4);
        case Ease::InOutQuart:
            return inOutPower(t, 4);
        case Ease::InQuint:
            return inPower(t, 5);
        case Ease::OutQuint:
            return outPower(t, 5);
        case Ease::InOutQuint:
            return inOutPower(t, 5);

        case Ease::InExpo:
            return std::pow(2.0, 10.0 * (t - 1.0));
        case Ease::OutExpo:
            return 1.0 - std::pow(2.0, -10.0 * t);
        case Ease::InOutExpo:
            if (t < 0.5) return 0.5 * std::pow(2.0, 20.0 * t - 10.0);
            return 1.0 - 0.5 * std::pow(2.0, -20.0 * t + 10.0);

        case Ease::InCirc:
            return 1.0 - std::sqrt(1.0 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1.0 - (t - 1.0) * (t - 1.0));
        case Ease::InOutCirc:
            if (t < 0.5) return 0.5 * (1.0 - std::sqrt(1.0 - 4.0 * t * t));
            return 0.5 * (std::sqrt(1.0 - (2.0 * t - 2.0) * (2.0 * t - 2.0)) + 1.0);

        case Ease::InBack:
            return t * t * ((kBack + 1.0) * t - kBack);
        case Ease::OutBack: {
            double u = t - 1.0;
            return u * u * ((kBack + 1.0) * u + kBack) + 1.0;
        }
        case Ease::InOutBack: {
            double u = 2.0 * t;
            if (u < 1.0) return 0.5 * (u * u * ((kBackInOut + 1.0) * u - kBackInOut));
            u -= 2.0;
            return 0.5 * (u * u * ((kBackInOut + 1.0) * u + kBackInOut) + 2.0);
        }

        case Ease::InElastic:
            return inElastic(t, kElasticPeriod);
        case Ease::OutElastic:
            return outElastic(t, kElasticPeriod);
        case Ease::InOutElastic:
            if (t < 0.5) return 0.5 * inElastic(2.0 * t, kElasticPeriodInOut);
            return 0.5 * outElastic(2.0 * t - 1.0, kElasticPeriodInOut) + 0.5;

        case Ease::InBounce:
            return 1.0 - outBounce(1.0 - t);
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::InOutBounce:
            if (t < 0.5) return 0.5 * (1.0 - outBounce(1.0 - 2.0 * t));
            return 0.5 * outBounce(2.0 * t - 1.0) + 0.5;
    }
    return t;
}

}  // namespace

// The ends are exact in evaluate() (Penner special-cases them for Expo and Elastic).
double ease_detail::curve(Ease e, double t) {
    return ease(e, t);
}

const char* easeName(Ease e) {
    switch (e) {
        case Ease::Linear:
            return "Linear";
        case Ease::InSine:
            return "InSine";
        case Ease::OutSine:
            return "OutSine";
        case Ease::InOutSine:
            return "InOutSine";
        case Ease::InQuad:
            return "InQuad";
        case Ease::OutQuad:
            return "OutQuad";
        case Ease::InOutQuad:
            return "InOutQuad";
        case Ease::InCubic:
            return "InCubic";
        case Ease::OutCubic:
            return "OutCubic";
        case Ease::InOutCubic:
            return "InOutCubic";
        case Ease::InQuart:
            return "InQuart";
        case Ease::OutQuart:
            return "OutQuart";
        case Ease::InOutQuart:
            return "InOutQuart";
        case Ease::InQuint:
            return "InQuint";
        case Ease::OutQuint:
            return "OutQuint";
        case Ease::InOutQuint:
            return "InOutQuint";
        case Ease::InExpo:
            return "InExpo";
        case Ease::OutExpo:
            return "OutExpo";
        case Ease::InOutExpo:
            return "InOutExpo";
        case Ease::InCirc:
            return "InCirc";
        case Ease::OutCirc:
            return "OutCirc";
        case Ease::InOutCirc:
            return "InOutCirc";
        case Ease::InBack:
            return "InBack";
        case Ease::OutBack:
            return "OutBack";
        case Ease::InOutBack:
            return "InOutBack";
        case Ease::InElastic:
            return "InElastic";
        case Ease::OutElastic:
            return "OutElastic";
        case Ease::InOutElastic:
            return "InOutElastic";
        case Ease::InBounce:
            return "InBounce";
        case Ease::OutBounce:
            return "OutBounce";
        case Ease::InOutBounce:
            return "InOutBounce";
    }
    return "?";
}

}  // namespace era
