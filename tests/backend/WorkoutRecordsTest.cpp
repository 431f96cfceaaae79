#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/APIDef.h"
#include "link/GatewayFixture.h"

namespace nolvi {
namespace {

using Workout = APIDef::WorkoutInfo;
using Interval = Workout::Interval;

std::shared_ptr<Interval> Watts(float power, int duration = 60) {
    auto i = std::make_shared<Interval>();
    i->power = power;
    i->duration = duration;
    return i;
}

std::vector<float> Powers(const Workout::IntervalList& list) {
    std::vector<float> out;
    for (const auto& i : list) out.push_back(i->power);
    return out;
}

// A workout as the web API gives it: no initial intervals, step 0.
Workout FromApi(std::vector<float> powers) {
    Workout w;
    for (float p : powers) w.intervals.push_back(Watts(p));
    Workout played;
    played.AssignWorkoutInfo(w);
    return played;
}

TEST(WorkoutRecordsTest, ReadsLenientlyWithConstructedDefaults) {
    Workout fresh;
    EXPECT_EQ(fresh.currentScale, 0);
    EXPECT_EQ(fresh.maxScale, 2);
    EXPECT_EQ(fresh.minScale, -2);
    auto w = ReadRecord<std::shared_ptr<Workout>>(Json::parse(R"({"type":1,"id":"42",
        "name":7,"tss":"55.5","intervals":[{"duration":"300","power":150.5,"result":2,
        "note":null},null],"unknown":[]})"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->type, Workout::WorkoutType::GroupRideWorkout);
    EXPECT_EQ(w->id, 42);
    EXPECT_EQ(w->name, "7");
    EXPECT_FALSE(w->description.has_value());
    EXPECT_FLOAT_EQ(w->tss, 55.5f);
    ASSERT_EQ(w->intervals.size(), 1u);
    EXPECT_EQ(w->intervals[0]->duration, 300);
    EXPECT_EQ(w->intervals[0]->result, Workout::IntervalResult::Failed);
    EXPECT_FALSE(w->intervals[0]->note.has_value());
    // Read without them: no initial intervals, step 0 and the bounds 2 and -2.
    EXPECT_TRUE(w->initialIntervals.empty());
    EXPECT_EQ(w->currentScale, 0);
    EXPECT_EQ(w->maxScale, 2);
    EXPECT_EQ(w->minScale, -2);

    auto lists = ReadRecord<std::shared_ptr<APIDef::WorkoutPlansLists>>(
        Json::parse(R"({"library":[{"id":1}],"calendar":null})"));
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->library.size(), 1u);
    EXPECT_TRUE(lists->uploads.empty());
    EXPECT_TRUE(lists->calendar.empty());

    std::string why;
    std::shared_ptr<Workout> bad;
    EXPECT_FALSE(TryReadRecord(Json::parse(R"({"intervals":[{"power":"strong"}]})"), bad, &why));
    EXPECT_NE(why.find("intervals[0].power"), std::string::npos) << why;
}

// The calendar arrives in either shape; both readers of it (the typed fetch and the library
// page) read it through this one record.
TEST(WorkoutRecordsTest, CalendarReadsAsBareListOrObject) {
    for (const char* json : {R"([{"id":1,"start_at":1700000000},{"id":2}])",
                             R"({"calendar":[{"id":1,"start_at":1700000000},{"id":2}]})"}) {
        SCOPED_TRACE(json);
        auto plan = ReadRecord<std::shared_ptr<APIDef::WorkoutsPlansTP>>(Json::parse(json));
        ASSERT_TRUE(plan);
        ASSERT_EQ(plan->calendar.size(), 2u);
        EXPECT_EQ(plan->calendar[0]->start_at, 1700000000);
        EXPECT_EQ(plan->calendar[1]->id, 2);
    }
    auto empty = ReadRecord<std::shared_ptr<APIDef::WorkoutsPlansTP>>(Json::parse("{}"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->calendar.empty());
    std::shared_ptr<APIDef::WorkoutsPlansTP> out;
    EXPECT_FALSE(TryReadRecord(Json::parse(R"("calendar")"), out));
    EXPECT_FALSE(TryReadRecord(Json::parse(R"([{"id":"x"}])"), out));
}

// Written to the Screen App: table order, enumerations as integers, no local members.
TEST(WorkoutRecordsTest, WrittenInTableOrder) {
    Workout w = FromApi({200});
    w.type = Workout::WorkoutType::GroupRideWorkout;
    w.texture = std::make_shared<Texture>();
    w.onIntervalsTargetUpdated = [] {};
    w.intervals[0]->result = Workout::IntervalResult::Success;
    const Json j = WriteRecord(w);
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "id", "name", "start_at", "source",
                                              "description", "banner_url", "icon_url", "duration",
                                              "tss", "ifs", "intervals", "initialIntervals",
                                              "currentScale", "maxScale", "minScale"}));
    EXPECT_EQ(j["type"], 1);
    const Json& interval = j["intervals"][0];
    std::vector<std::string> intervalKeys;
    for (const auto& [key, value] : interval.items()) intervalKeys.push_back(key);
    EXPECT_EQ(intervalKeys, (std::vector<std::string>{"duration", "power", "cadence", "note",
                                                      "avgPower", "result"}));
    EXPECT_EQ(interval["result"], 1);
    // It reads back as it was written.
    auto back = ReadRecord<std::shared_ptr<Workout>>(j);
    ASSERT_TRUE(back);
    EXPECT_EQ(Powers(back->initialIntervals), std::vector<float>{200});
    EXPECT_EQ(back->type, Workout::WorkoutType::GroupRideWorkout);
}

TEST(WorkoutRecordsTest, AssignMakesADeepCopy) {
    // From the web API: both lists become copies of the intervals.
    Workout source;
    source.id = 5;
    source.name = "Sweet spot";
    source.start_at = 111;
    source.intervals = {Watts(150), Watts(213)};
    Workout played;
    played.start_at = 999;
    played.AssignWorkoutInfo(source);
    EXPECT_EQ(played.id, 5);
    EXPECT_EQ(played.name, "Sweet spot");
    EXPECT_EQ(played.start_at, 999);  // stays this record's own
    EXPECT_EQ(Powers(played.intervals), (std::vector<float>{150, 213}));
    EXPECT_EQ(Powers(played.initialIntervals), (std::vector<float>{150, 213}));
    EXPECT_NE(played.intervals[0], played.initialIntervals[0]);
    played.intervals[0]->power = 1;
    EXPECT_EQ(source.intervals[0]->power, 150);

    // From a Screen App workout at step +1: the step, scaled and unscaled targets are kept.
    Workout screen;
    screen.currentScale = 1;
    screen.intervals = {Watts(157)};
    screen.initialIntervals = {Watts(150)};
    played.AssignWorkoutInfo(screen);  // a second workout replaces the first entirely
    EXPECT_EQ(played.currentScale, 1);
    EXPECT_EQ(Powers(played.intervals), std::vector<float>{157});
    EXPECT_EQ(Powers(played.initialIntervals), std::vector<float>{150});

    // Assigning a record to itself keeps its intervals.
    played.AssignWorkoutInfo(played);
    EXPECT_EQ(Powers(played.intervals), std::vector<float>{157});
    EXPECT_EQ(Powers(played.initialIntervals), std::vector<float>{150});
}

// The steps are computed in single precision from the unscaled targets.
TEST(WorkoutRecordsTest, ScalingStepsFromUnscaledTargets) {
    struct Case {
        float unscaled;
        std::vector<float> down;  // at steps -1, -2
        std::vector<float> up;    // at steps +1, +2
    };
    const std::vector<Case> cases = {
        {150, {143, 135}, {157, 165}},  // 7.5 W is cut to 7 W both ways
        {213, {203, 192}, {223, 234}},  // 10.65 -> 10, 21.3 -> 21
        {0, {0, 0}, {0, 0}},
        {152.5f, {145.5f, 137.5f}, {159.5f, 167.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unscaled);
        Workout w = FromApi({c.unscaled});
        int updates = 0;
        w.onIntervalsTargetUpdated = [&] { ++updates; };
        for (float expected : c.up) {
            w.ChangeIntervalTargets(true);
            EXPECT_EQ(w.intervals[0]->power, expected);
        }
        EXPECT_TRUE(w.isScaledMax());
        w.ChangeIntervalTargets(true);  // at the bound: nothing changes
        EXPECT_EQ(w.currentScale, 2);
        EXPECT_EQ(updates, 2);
        w.ChangeIntervalTargets(false);
        w.ChangeIntervalTargets(false);
        EXPECT_EQ(w.intervals[0]->power, c.unscaled);
        for (float expected : c.down) {
            w.ChangeIntervalTargets(false);
            EXPECT_EQ(w.intervals[0]->power, expected);
        }
        EXPECT_TRUE(w.isScaledMin());
        EXPECT_FALSE(w.isScaledMax());
        w.ChangeIntervalTargets(false);
        EXPECT_EQ(w.currentScale, -2);
        EXPECT_EQ(updates, 6);
        EXPECT_EQ(w.initialIntervals[0]->power, c.unscaled);
    }
    // An interval without an unscaled entry keeps its power.
    Workout partial = FromApi({100});
    partial.intervals.push_back(Watts(300));
    partial.ChangeIntervalTargets(true);
    EXPECT_EQ(Powers(partial.intervals), (std::vector<float>{105, 300}));
}

// Every accepted step tells the Screen App; a step refused at the bound sends nothing.
class WorkoutScalingLinkTest : public testing::GatewayFixture {};

TEST_F(WorkoutScalingLinkTest, AcceptedStepsAreSentToTheScreenApp) {
    LogInAndOpen();
    Workout empty;  // no intervals: the step still counts, is sent and reported
    int updates = 0;
    empty.onIntervalsTargetUpdated = [&] { ++updates; };
    empty.ChangeIntervalTargets(true);
    empty.ChangeIntervalTargets(true);
    empty.ChangeIntervalTargets(true);  // refused at +2
    empty.ChangeIntervalTargets(false);
    h.Advance(0.5);
    EXPECT_EQ(empty.currentScale, 1);
    EXPECT_EQ(updates, 3);
    auto sent = Sent("change_intervals_target");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["payload"]["isEnabled"], true);
    EXPECT_EQ(sent[1]["payload"]["isEnabled"], true);
    EXPECT_EQ(sent[2]["payload"]["isEnabled"], false);

    Workout low;
    low.currentScale = -2;
    low.ChangeIntervalTargets(false);
    h.Advance(0.5);
    EXPECT_EQ(Sent("change_intervals_target").size(), 3u);
}

}  // namespace
}  // namespace nolvi
