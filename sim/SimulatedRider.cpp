#include "sim/SimulatedRider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nolvi::sim {

namespace {
constexpr double kGravity = 9.81;
constexpr double kTwoPi = 2 * std::numbers::pi;
// Long steps are taken in short ones, so that the speed's integration stays close.
constexpr double kMaxStep = 0.1;
// Below this speed the push is held at its value here: enough to crawl up a 30 % wall.
constexpr double kLowestPushSpeed = 0.5;
}  // namespace

SimulatedRider::SimulatedRider(double strength, double phase)
    : SimulatedRider(strength, phase, Body{}) {}

SimulatedRider::SimulatedRider(double strength, double phase, Body body)
    : strength_(strength), phase_(phase), body_(body) {
    power_ = wanted();
    speed_ = SteadySpeed(power_, 0, body_);
    step(0);  // the cadence of the start
}

void SimulatedRider::setGrade(double percent) {
    if (std::isfinite(percent)) grade_ = percent;
    erg_.reset();
}

void SimulatedRider::setErgTarget(std::optional<int> watts) {
    erg_ = watts;
}

void SimulatedRider::ride() {
    grade_ = 0;
    erg_.reset();
}

double SimulatedRider::effortFor(double gradePercent) const {
    // Rises fastest where the road starts to climb and levels off towards the steep end.
    const double x = std::clamp(gradePercent / kSteepPercent, 0.0, 1.0);
    return strength_ * (kFlatWatts + (kClimbWatts - kFlatWatts) * x * (2 - x));
}

double SimulatedRider::HeartRateFor(double watts) {
    return std::clamp(60 + 0.37 * watts, 60.0, kMaxHeartRate);
}

double SimulatedRider::SteadySpeed(double watts, double gradePercent, const Body& body) {
    // Power at speed v rises with v wherever the rider pedals: halve the bracket on it.
    const double angle = std::atan(gradePercent / 100);
    const double pull = body.massKg * kGravity * (body.crr * std::cos(angle) + std::sin(angle));
    const auto needs = [&](double v) { return v * (pull + body.dragKgPerM * v * v); };
    double lo = 0, hi = 40;
    if (needs(hi) <= watts) return hi;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (needs(mid) < watts ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

double SimulatedRider::swing(double amplitude, double periodA, double periodB) const {
    return amplitude * (0.6 * std::sin(kTwoPi * time_ / periodA + phase_) +
                        0.4 * std::sin(kTwoPi * time_ / periodB + 1.7 * phase_));
}

double SimulatedRider::wanted() const {
    // The trainer holds an ERG target exactly; on a grade the person's effort swings a little.
    if (erg_) return std::clamp(static_cast<double>(*erg_), kMinWatts, kMaxWatts);
    return std::clamp(effortFor(feltGrade_) * (1 + swing(0.04, 11, 29)), kMinWatts, kMaxWatts);
}

void SimulatedRider::step(double dt) {
    dt = std::max(dt, 0.0);
    do {
        const double h = std::min(dt, kMaxStep);
        dt -= h;
        time_ += h;
        feltGrade_ += (grade_ - feltGrade_) * (1 - std::exp(-h / kGradeLagSeconds));
        const double want = wanted();
        const double ramp = kRampWattsPerSecond * h;
        power_ = want > power_ ? std::min(want, power_ + ramp) : std::max(want, power_ - ramp);
        // Spinning on the flat, grinding on a climb; in ERG the pedal speed follows the load.
        const double x = std::clamp(feltGrade_ / kSteepPercent, 0.0, 1.0);
        const double rpm = erg_ ? 90 - 12 * (power_ - kFlatWatts) / (kMaxWatts - kFlatWatts)
                                : 92 - 18 * x * (2 - x);
        cadence_ = std::clamp(rpm + swing(2, 17, 41), kMinCadence, kMaxCadence);
        heartRate_ +=
            (HeartRateFor(power_) - heartRate_) * (1 - std::exp(-h / kHeartRateLagSeconds));
        // The bike on the road: drive against gravity, rolling and air (ERG rides as flat).
        const double grade = erg_ ? 0.0 : feltGrade_;
        const double angle = std::atan(grade / 100);
        const double resist =
            body_.massKg * kGravity * (body_.crr * std::cos(angle) + std::sin(angle)) +
            body_.dragKgPerM * speed_ * speed_;
        // Near a standstill the pedals' push is what the legs can give, not power over speed.
        const double drive = power_ / std::max(speed_, kLowestPushSpeed);
        speed_ = std::max(0.0, speed_ + (drive - resist) / body_.massKg * h);
    } while (dt > 0);
}

}  // namespace nolvi::sim
