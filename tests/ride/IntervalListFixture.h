#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Record.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "ride/IntervalElement.h"
#include "ride/RidingFixture.h"
#include "ride/WorkoutManager.h"

namespace nolvi::testing {

inline constexpr const char* kIntervals =
    "MobileAPP/Pages/10-0/Content/RideExtras/RideList/Intervals";
// Logged when the page is asked to end the ride of a workout whose last interval is done.
inline constexpr const char* kWorkoutEnds = "the workout's last interval is done, the ride ends";

// A riding page in a workout ride, the Screen App's workout frames and the interval rows.
class IntervalListFixture : public RidingFixture {
protected:
    struct Step {
        int duration;
        float power;
        int result = 0;
    };
    // A workout as the web API and the Screen App write it (id 41).
    static nlohmann::json Workout(const std::vector<Step>& steps, int type = 0) {
        nlohmann::json intervals = nlohmann::json::array();
        for (const Step& s : steps)
            intervals.push_back({{"duration", s.duration},
                                 {"power", s.power},
                                 {"cadence", 90},
                                 {"note", nullptr},
                                 {"avgPower", 0},
                                 {"result", s.result}});
        return {{"type", type},           {"id", 41},
                {"name", "Over-unders"},  {"duration", 600},
                {"intervals", intervals}, {"currentScale", 0},
                {"maxScale", 2},          {"minScale", -2}};
    }
    static APIDef::WorkoutInfo Read(const nlohmann::json& workout) {
        APIDef::WorkoutInfo info;
        EXPECT_TRUE(TryReadRecord(workout, info));
        return info;
    }

    // A workout ride started as the workouts library starts one, entered when the Screen App
    // reports it, its list activated as the riders cycle activates it.
    void StartWorkoutRide(const nlohmann::json& workout) {
        WorkoutManager::WorkoutPlayer::AssignNewWorkout(Read(workout));
        gateway().StartRide(kRoadUuid, 0, false, "", false,
                            WorkoutManager::WorkoutPlayer::CurrentWorkoutID());
        h.platform().http().Route("GET", "roads/started", Roads({Road(kRoadUuid, "alps")}));
        Report(kRoadUuid, true, "r1");
        ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
        riding().ActivateWorkout();
        h.StepFrames(2);
    }
    // A request of the Screen App with its payload, relayed by the gateway.
    void ScreenAppRequest(const std::string& name, const nlohmann::json& payload) {
        gatewaySocket->ServerSend(nlohmann::json{{"type", "request"},
                                                 {"timestamp", 1700000000},
                                                 {"request", name},
                                                 {"payload", payload}}
                                      .dump(),
                                  true);
        h.Advance(0.05);
    }
    void WorkoutUpdate(const nlohmann::json& workout) {
        ScreenAppRequest("workout_update", {{"workoutInfo", workout}});
    }

    static std::string Row(int i) {
        return std::string(kIntervals) + "/List/Content/" + "Interval" + std::to_string(i) + "/";
    }
    int RowCount() {
        Node* content = h.Find(std::string(kIntervals) + "/List/Content");
        if (!content) return -1;
        int n = 0;
        for (const auto& child : content->Children())
            if (!child->IsDestroyed() && child->ActiveSelf()) ++n;
        return n;
    }
    // The rows' colours, as the row template carries them.
    const IntervalElement& Looks() {
        return *h.Find(std::string(kIntervals) + "/IntervalTemplate")
                    ->GetComponent<IntervalElement>();
    }
    Color Background(int i) {
        Node* row = h.Find(Row(i));
        const Image* image = row ? row->GetComponent<Image>() : nullptr;
        return image ? image->color : Color::Clear();
    }
    Color TextColor(int i) {
        Node* text = h.Find(Row(i) + "Watts");
        const Text* t = text ? text->GetComponent<Text>() : nullptr;
        return t ? t->color : Color::Clear();
    }
    bool IsInteractable(const std::string& path) {
        Node* node = h.Find(path);
        const Button* button = node ? node->GetComponent<Button>() : nullptr;
        return button && button->IsInteractable();
    }
    // The opacity of a button's glyph.
    float GlyphAlpha(const std::string& path) {
        Node* icon = h.Find(path + "/Icon");
        const Image* image = icon ? icon->GetComponent<Image>() : nullptr;
        return image ? image->color.a : -1;
    }
    // Scrolls the page until the interval card lies on the screen below the top bar.
    void ScrollToList() {
        ScrollRect* scroll = riding().pageScroll.Get();
        ASSERT_NE(scroll, nullptr);
        for (int step = 100; step >= 0; --step) {
            scroll->SetVerticalNormalizedPosition(static_cast<float>(step) / 100);
            h.StepFrames(1);
            const Rect r = h.Find(kIntervals)->WorldRect();
            if (r.y >= 200 && r.y + r.h <= 1900) return;
        }
        FAIL() << "the interval list never came on screen";
    }
};

}  // namespace nolvi::testing
