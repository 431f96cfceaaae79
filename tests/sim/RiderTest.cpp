#include "sim/SimulatedRider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace nolvi::sim {
namespace {

constexpr double kStep = 0.05;  // the radio's step

struct Span {
    double lowPower = 1e9, highPower = 0, meanPower = 0;
    double lowCadence = 1e9, highCadence = 0, meanCadence = 0;
    double biggestPowerStep = 0;
};

// Rides `seconds` and records what a sensor would have seen at every step.
Span Ride(SimulatedRider& rider, double seconds) {
    Span s;
    double previous = rider.power();
    const int steps = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 0; i < steps; ++i) {
        rider.step(kStep);
        s.lowPower = std::min(s.lowPower, rider.power());
        s.highPower = std::max(s.highPower, rider.power());
        s.meanPower += rider.power() / steps;
        s.lowCadence = std::min(s.lowCadence, rider.cadence());
        s.highCadence = std::max(s.highCadence, rider.cadence());
        s.meanCadence += rider.cadence() / steps;
        s.biggestPowerStep = std::max(s.biggestPowerStep, std::abs(rider.power() - previous));
        previous = rider.power();
    }
    return s;
}

// A person by the grade the trainer gives, or by the ERG target: ten minutes each, from a
// start on the flat. After the first minute they hold a plausible effort: about 150 W on the
// flat and downhill, towards 300 W on steep climbs, a target clamped to what a person holds;
// cadence 70 to 95, lower on climbs; never a jump.
TEST(SimulatedRiderTest, HoldsAPersonsEffortByTheGradeOrTheErgTarget) {
    struct Case {
        const char* what;
        std::optional<double> grade;
        std::optional<int> erg;
        double lowWatts, highWatts;  // the mean after the first minute
        double lowRpm, highRpm;      // the mean cadence after the first minute
    };
    const Case cases[] = {
        {"steep descent", -9, {}, 145, 155, 90, 94},
        {"flat", 0, {}, 145, 155, 90, 94},
        {"gentle rise", 2, {}, 195, 215, 84, 89},
        {"climb", 5, {}, 250, 275, 76, 82},
        {"the loop's ramp", 11.7, {}, 290, 310, 72, 76},
        {"a wall", 25, {}, 290, 310, 72, 76},
        {"a target no person holds low", {}, 40, 100, 100, 90, 94},
        {"an easy target", {}, 180, 180, 180, 87, 90},
        {"a hard target", {}, 350, 350, 350, 79, 82},
        {"a target no person holds high", {}, 900, 400, 400, 76, 80},
        {"a target after a grade", 8, 250, 250, 250, 83, 86},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedRider rider;
        if (c.grade) rider.setGrade(*c.grade);
        if (c.erg) rider.setErgTarget(*c.erg);
        const Span warmUp = Ride(rider, 60);
        const Span held = Ride(rider, 540);
        for (const Span& s : {warmUp, held}) {
            EXPECT_GE(s.lowPower, SimulatedRider::kMinWatts);
            EXPECT_LE(s.highPower, SimulatedRider::kMaxWatts);
            EXPECT_GE(s.lowCadence, SimulatedRider::kMinCadence);
            EXPECT_LE(s.highCadence, SimulatedRider::kMaxCadence);
            EXPECT_LE(s.biggestPowerStep, SimulatedRider::kRampWattsPerSecond * kStep + 1e-9);
        }
        EXPECT_GE(held.meanPower, c.lowWatts - 1e-6);
        EXPECT_LE(held.meanPower, c.highWatts + 1e-6);
        EXPECT_GE(held.meanCadence, c.lowRpm);
        EXPECT_LE(held.meanCadence, c.highRpm);
        // Legs turn steadily: a few rpm up and down, no more.
        EXPECT_GT(held.highCadence - held.lowCadence, 1);
        EXPECT_LT(held.highCadence - held.lowCadence, 5);
        if (c.erg) {
            // The trainer holds the target: no swing at all.
            EXPECT_DOUBLE_EQ(held.lowPower, held.highPower);
        } else {
            // A person's effort swings a little, never by much.
            EXPECT_GT(held.highPower - held.lowPower, 4);
            EXPECT_LT(held.highPower - held.lowPower, 0.1 * held.meanPower);
        }
    }
}

// The effort grows with the grade, smoothly, from the flat's effort to the climb's.
TEST(SimulatedRiderTest, EffortRisesSmoothlyWithTheGrade) {
    const SimulatedRider rider;
    EXPECT_DOUBLE_EQ(rider.effortFor(-5), SimulatedRider::kFlatWatts);
    EXPECT_DOUBLE_EQ(rider.effortFor(0), SimulatedRider::kFlatWatts);
    EXPECT_DOUBLE_EQ(rider.effortFor(SimulatedRider::kSteepPercent), SimulatedRider::kClimbWatts);
    EXPECT_DOUBLE_EQ(rider.effortFor(30), SimulatedRider::kClimbWatts);
    double previous = rider.effortFor(0);
    for (double g = 0.1; g <= 12; g += 0.1) {
        const double e = rider.effortFor(g);
        EXPECT_GE(e, previous) << g;
        EXPECT_LT(e - previous, 4) << g;  // no more than 4 W for a tenth of a percent
        previous = e;
    }
    // A stronger person works harder on the same grade.
    EXPECT_DOUBLE_EQ(SimulatedRider(1.1).effortFor(5), 1.1 * rider.effortFor(5));
    // Without a command (a trainer that was reset) the person rides as on the flat.
    SimulatedRider reset;
    reset.setGrade(10);
    Ride(reset, 30);
    reset.ride();
    Ride(reset, 30);
    EXPECT_NEAR(reset.power(), SimulatedRider::kFlatWatts, 10);
    // A grade after a target ends the target.
    SimulatedRider afterErg;
    afterErg.setErgTarget(350);
    Ride(afterErg, 30);
    afterErg.setGrade(0);
    Ride(afterErg, 30);
    EXPECT_NEAR(afterErg.power(), SimulatedRider::kFlatWatts, 10);
    // The grade is eased into: a new grade changes the effort over seconds, not at once.
    SimulatedRider eased;
    Ride(eased, 30);
    eased.setGrade(10);
    Ride(eased, 1);
    EXPECT_LT(eased.power(), 230);
    Ride(eased, 20);
    EXPECT_GT(eased.power(), 280);
}

// The heart rate follows the effort with a lag of tens of seconds: after 5 s of a new effort
// it is far from where it settles, after 2 min nearly there; both up and down.
TEST(SimulatedRiderTest, HeartRateFollowsTheEffortWithALag) {
    struct Case {
        const char* what;
        double firstGrade;  // ridden for 3 min first (none: from getting on the bike)
        bool fromTheStart;
        std::optional<double> grade;
        std::optional<int> erg;
    };
    const Case cases[] = {
        {"getting on the bike", 0, true, 0, {}},
        {"onto a climb", 0, false, 11.7, {}},
        {"off a climb", 11.7, false, 0, {}},
        {"a hard target", 0, false, {}, 380},
        {"an easy target after a climb", 10, false, {}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedRider rider;
        rider.setGrade(c.firstGrade);
        if (!c.fromTheStart) Ride(rider, 180);
        const double from = rider.heartRate();
        if (c.grade) rider.setGrade(*c.grade);
        if (c.erg) rider.setErgTarget(*c.erg);
        // Where it settles: the heart rate of the effort the person then holds.
        SimulatedRider settled = rider;
        Ride(settled, 600);
        const double to = settled.heartRate();
        ASSERT_GT(std::abs(to - from), 15);
        EXPECT_NEAR(to, SimulatedRider::HeartRateFor(settled.power()), 3);

        Ride(rider, 5);
        const double after5s = (rider.heartRate() - from) / (to - from);
        EXPECT_GT(after5s, 0.0);
        EXPECT_LT(after5s, 0.3);
        Ride(rider, 115);
        const double after2min = (rider.heartRate() - from) / (to - from);
        EXPECT_GT(after2min, 0.9);
        EXPECT_LT(after2min, 1.05);
    }
    EXPECT_DOUBLE_EQ(SimulatedRider().heartRate(), SimulatedRider::kStartHeartRate);
    // Plausible for the whole range a person holds.
    EXPECT_NEAR(SimulatedRider::HeartRateFor(150), 115, 5);
    EXPECT_NEAR(SimulatedRider::HeartRateFor(300), 170, 5);
    EXPECT_LE(SimulatedRider::HeartRateFor(1000), SimulatedRider::kMaxHeartRate);
}

// The speed is what the power buys on the grade: gravity, rolling and air.
TEST(SimulatedRiderTest, SpeedFollowsFromPowerAndGrade) {
    const SimulatedRider::Body body;
    const auto needs = [&](double v, double grade) {
        const double a = std::atan(grade / 100);
        return v * (body.massKg * 9.81 * (body.crr * std::cos(a) + std::sin(a)) +
                    body.dragKgPerM * v * v);
    };
    struct Case {
        double watts, grade;
        double lowKmh, highKmh;
    };
    for (const Case& c : {Case{150, 0, 28, 32}, Case{300, 0, 36, 40}, Case{300, 11.7, 9, 11},
                          Case{150, -5, 50, 60}, Case{100, 20, 2, 4}, Case{150, 30, 2, 3}}) {
        SCOPED_TRACE(std::to_string(c.watts) + " W on " + std::to_string(c.grade) + " %");
        const double v = SimulatedRider::SteadySpeed(c.watts, c.grade, body);
        EXPECT_NEAR(needs(v, c.grade), c.watts, 0.01);
        EXPECT_GE(v * 3.6, c.lowKmh);
        EXPECT_LE(v * 3.6, c.highKmh);
    }
    EXPECT_NEAR(SimulatedRider::SteadySpeed(0, 0, body), 0, 1e-9);

    // A rider starts at the flat's speed; on a climb they slow to what their effort buys there,
    // and in ERG they ride as on the flat.
    SimulatedRider rider;
    EXPECT_NEAR(rider.speed(), SimulatedRider::SteadySpeed(rider.power(), 0, body), 1e-9);
    EXPECT_GE(rider.cadence(), SimulatedRider::kMinCadence);
    rider.setGrade(8);
    Ride(rider, 180);
    EXPECT_NEAR(rider.speed(), SimulatedRider::SteadySpeed(rider.power(), 8, body), 0.3);
    // Over minutes the speed averages out to what the average effort buys on the climb.
    double meanSpeed = 0, meanPower = 0;
    for (int i = 0; i < 6000; ++i) {
        rider.step(kStep);
        meanSpeed += rider.speed() / 6000;
        meanPower += rider.power() / 6000;
    }
    EXPECT_NEAR(meanSpeed, SimulatedRider::SteadySpeed(meanPower, 8, body), 0.015);
    rider.setErgTarget(250);
    Ride(rider, 180);
    EXPECT_NEAR(rider.speed(), SimulatedRider::SteadySpeed(250, 0, body), 0.3);
    // A weak rider on a wall crawls at walking pace.
    SimulatedRider weak(0.5, 0.0);
    weak.setGrade(30);
    Ride(weak, 180);
    EXPECT_LT(weak.speed(), 1.0);
    EXPECT_NEAR(weak.speed(), SimulatedRider::SteadySpeed(weak.power(), 30, body), 0.1);
    // A grade that is no number changes nothing.
    rider.setGrade(std::nan(""));
    Ride(rider, 60);
    EXPECT_NEAR(rider.speed(), SimulatedRider::SteadySpeed(rider.power(), 8, body), 0.3);
}

// Two people of one world do not pedal in step; the same person is the same on every run.
TEST(SimulatedRiderTest, SwingsAreThePersonsOwnAndRepeatable) {
    SimulatedRider a(1.0, 0.0), b(1.0, 2.1), again(1.0, 0.0);
    Ride(a, 37);
    Ride(b, 37);
    Ride(again, 37);
    EXPECT_NE(a.power(), b.power());
    EXPECT_NE(a.cadence(), b.cadence());
    EXPECT_DOUBLE_EQ(a.power(), again.power());
    EXPECT_NEAR(a.time(), 37, 1e-9);
    // A long step is the same as many short ones.
    SimulatedRider longStep, shortSteps;
    longStep.setGrade(6);
    shortSteps.setGrade(6);
    longStep.step(10);
    for (int i = 0; i < 100; ++i) shortSteps.step(0.1);
    EXPECT_NEAR(longStep.power(), shortSteps.power(), 1e-6);
    EXPECT_NEAR(longStep.speed(), shortSteps.speed(), 1e-6);
    // Time never runs backwards.
    longStep.step(-5);
    EXPECT_NEAR(longStep.time(), 10, 1e-9);
}

}  // namespace
}  // namespace nolvi::sim
