#pragma once

#include <optional>

namespace nolvi::sim {

// A person on a bike, as every simulated sensor of one run measures them: the effort follows
// the grade the trainer is given (about 150 W on the flat and downhill, rising smoothly towards
// about 300 W on steep climbs) or the ERG target when one is set, within what a person can
// hold; cadence drops on climbs; the heart rate follows the effort with a lag; the speed comes
// from power and grade. Pure: it moves only when stepped, so a test runs minutes in microseconds.
class SimulatedRider {
public:
    // What a person holds at all, whatever the trainer asks.
    static constexpr double kMinWatts = 100;
    static constexpr double kMaxWatts = 400;
    static constexpr double kFlatWatts = 150;   // the flat and downhill effort
    static constexpr double kClimbWatts = 300;  // the effort on a steep climb
    static constexpr double kSteepPercent = 10;
    static constexpr double kMinCadence = 70;
    static constexpr double kMaxCadence = 95;
    static constexpr double kStartHeartRate = 90;  // on the bike, warmed up, not yet working
    static constexpr double kMaxHeartRate = 190;
    static constexpr double kHeartRateLagSeconds = 30;
    static constexpr double kGradeLagSeconds = 3;       // a person eases into a new grade
    static constexpr double kRampWattsPerSecond = 150;  // how fast the legs follow a new demand

    // Bike and body for the speed: rider and bike mass, rolling resistance, air drag
    // (half of air density times drag area, kg/m).
    struct Body {
        double massKg = 83;
        double crr = 0.004;
        double dragKgPerM = 0.196;
    };

    // `strength` scales the effort (1: the default person); `phase` shifts the small natural
    // swings, so that two riders of one world do not move in step.
    explicit SimulatedRider(double strength = 1.0, double phase = 0.0);
    SimulatedRider(double strength, double phase, Body body);

    // What the trainer asks for: a grade in percent, or a target power (ERG) that wins over it.
    void setGrade(double percent);
    void setErgTarget(std::optional<int> watts);
    // No command: the person rides as on the flat.
    void ride();

    void step(double dt);

    double time() const { return time_; }
    double power() const { return power_; }
    double cadence() const { return cadence_; }
    double heartRate() const { return heartRate_; }
    double speed() const { return speed_; }  // m/s

    // The steady effort for a grade, before the natural swings.
    double effortFor(double gradePercent) const;
    // The heart rate the body settles at for a steady power.
    static double HeartRateFor(double watts);
    // The speed at which `watts` balances gravity, rolling and air on `gradePercent`.
    static double SteadySpeed(double watts, double gradePercent, const Body& body);

private:
    double wanted() const;
    double swing(double amplitude, double periodA, double periodB) const;

    double strength_;
    double phase_;
    Body body_;
    double time_ = 0;
    double grade_ = 0;      // percent, as asked
    double feltGrade_ = 0;  // percent, as the person has eased into it
    std::optional<int> erg_;
    double power_ = 0;
    double cadence_ = 0;
    double heartRate_ = kStartHeartRate;
    double speed_ = 0;
};

}  // namespace nolvi::sim
