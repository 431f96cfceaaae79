// An event's detail page against the simulator over real HTTP: a sign-up that a new start of the
// app still shows, leaving again, the organiser cancelling their own race, and joining the
// running group ride on the simulated Screen App.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/PageManager.h"
#include "backend/DataRetriever.h"
#include "backend/records/EventRecords.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

// Drives page 6-4 by tapping its parts and reads back the buttons and texts that follow. The
// fixture logs in before each test; a test then looks an event up by its code with Listed, hands
// it to Open and works on nodes found by their path below the page. Nothing is immediate, so the
// tests poll: the sign-up ones wait for SignUpButton or LeaveButton to appear, the others for a
// page change or a command at the simulated Screen App.
constexpr const char* kDetail = "MobileAPP/Pages/6-4/";
constexpr const char* kPopupButtons = "MobileAPP/CustomPopup/Buttons/";

class EventDetailE2eTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(LogIn()); }
    // Kept apart from SetUp because a test that restarts the app has to log in again by itself.
    void LogIn() {
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        ASSERT_TRUE(h.RunUntil(
            [] { return ScreenManager::instance && ScreenManager::instance->connectedScreenApp; }));
        // The pairing can bring the home page up once more, so a second passes before the wait;
        // otherwise the wait could be met by the visit before it.
        h.RunFor(1.0);
        ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    }
    Cat6Manager& events() { return *PageManager::instance->Cat6Manager.Get(); }
    Node* Part(const std::string& path) { return h.GetApp().Root().Find(kDetail + path); }
    // A part that is missing and one that is hidden, itself or through a parent, both count as not
    // shown.
    bool Shown(const std::string& path) {
        Node* n = Part(path);
        return n && n->ActiveInHierarchy();
    }
    std::string TextOf(const std::string& path) {
        Node* n = Part(path);
        Text* t = n ? n->GetComponentInChildren<Text>() : nullptr;
        // A missing node or label gives this marker, which then appears in the message of a failed
        // comparison.
        return t ? t->text : "<none>";
    }
    // The event with that code from the lists the events page loads, made as the lists do.
    std::shared_ptr<EventInfo> Listed(const std::string& code) {
        std::shared_ptr<APIDef::EventData> lists;
        // The failure callback does nothing, so a failed request shows up as the wait below
        // running out.
        DataRetriever::GetAllEvents([&](std::shared_ptr<APIDef::EventData> d) { lists = d; },
                                    [] {});
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one; the null check below does the leaving.
        EXPECT_TRUE(h.RunUntil([&] { return lists != nullptr; }));
        if (!lists) return nullptr;
        // Upcoming events are searched first, so an event in both lists is taken from there. The
        // subscribed list matters once the rider has signed up.
        for (const auto* list : {&lists->upcoming, &lists->subscribed})
            for (const auto& road : *list)
                if (road && road->code == code) {
                    auto info = std::make_shared<EventInfo>();
                    info->roadInfo = road;
                    info->name = road->label;
                    info->activityType = 1;
                    return info;
                }
        ADD_FAILURE() << "no event " << code;
        return nullptr;
    }
    // Opens it and waits for the page's fill.
    void Open(const std::shared_ptr<EventInfo>& info) {
        ASSERT_NE(info, nullptr);
        events().OpenDetailEvent(info, true, nullptr);
        // Comparing the pointer tells this opening from an earlier one: Listed makes a new
        // EventInfo on each call, so a page 6-4 still showing the previous object does not end the
        // wait.
        ASSERT_TRUE(h.RunUntil([&] {
            return AtRest("6-4") && events().currentEventInfo == info && !h.PopupShown();
        })) << PageKey();
        h.RunFor(0.3);
    }
    void TapPart(const std::string& path) {
        ASSERT_TRUE(Tap(Part(path))) << path << " on " << PageKey();
        h.RunFor(0.1);
    }
    void TapPopup(const std::string& label) {
        ASSERT_TRUE(Tap(h.GetApp().Root().Find(kPopupButtons + label))) << label;
        h.RunFor(0.2);
    }

    // GoogleTest makes a new fixture object for each test, so each test starts with its own
    // harness.
    E2eHarness h;
};

TEST_F(EventDetailE2eTest, ASignUpIsKeptForANewStartOfTheAppAndLeavingUndoesIt) {
    ASSERT_NO_FATAL_FAILURE(Open(Listed("LASTRIDER1")));
    ASSERT_TRUE(Shown("SignUpButton"));
    TapPart("SignUpButton");
    // This one asks first.
    ASSERT_TRUE(h.RunUntil([&] { return h.PopupShown(); }));
    TapPopup("YES");
    ASSERT_TRUE(h.RunUntil([&] { return Shown("LeaveButton"); }));
    EXPECT_NE(TextOf("Participants").find("You have already signed up!"), std::string::npos);

    h.RestartApp();
    ASSERT_NO_FATAL_FAILURE(LogIn());
    // The event is fetched again, so the text below rests on what the server kept and not on the
    // object from before the restart.
    ASSERT_NO_FATAL_FAILURE(Open(Listed("LASTRIDER1")));
    EXPECT_NE(TextOf("Participants").find("You have already signed up!"), std::string::npos)
        << TextOf("Participants");
    ASSERT_TRUE(Shown("LeaveButton"));
    TapPart("LeaveButton");
    ASSERT_TRUE(h.RunUntil([&] { return Shown("SignUpButton"); }));
    EXPECT_EQ(TextOf("Participants").find("already"), std::string::npos);
}

TEST_F(EventDetailE2eTest, TheOrganiserCancelsTheirOwnRace) {
    ASSERT_NO_FATAL_FAILURE(Open(Listed("DEMORACE01")));
    ASSERT_TRUE(Shown("DeleteButton"));
    EXPECT_EQ(TextOf("JoinControl/JoinButton"), "2 more riders\n required to start");
    EXPECT_FALSE(events().joinButton->interactable);
    TapPart("DeleteButton");
    TapPopup("YES");
    ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    std::shared_ptr<APIDef::EventData> lists;
    // Loads the lists anew to see that the server dropped the race, not just that the page closed.
    DataRetriever::GetAllEvents([&](std::shared_ptr<APIDef::EventData> d) { lists = d; }, [] {});
    ASSERT_TRUE(h.RunUntil([&] { return lists != nullptr; }));
    for (const auto& road : lists->upcoming) EXPECT_NE(road->code, "DEMORACE01");
}

// Signed up before it started, the rider joins the group ride on its road server.
TEST_F(EventDetailE2eTest, TheRunningGroupRideIsJoinedOnTheScreenApp) {
    auto& web = h.Sim().web();
    // Sets the events' clock back 600 s, ten minutes, to a time when the ride still takes
    // sign-ups. This has to come before the event is loaded and opened.
    web.setEventNow(web.eventNow() - 600);
    ASSERT_NO_FATAL_FAILURE(Open(Listed("WINDGROUP1")));
    ASSERT_TRUE(Shown("SignUpButton"));
    TapPart("SignUpButton");
    // The confirmation is optional here, so it is answered only if it came up.
    if (h.PopupShown()) TapPopup("YES");
    ASSERT_TRUE(h.RunUntil([&] { return Shown("LeaveButton"); }));

    // Drops the set time, which puts the ride back into its running state; the event is then
    // loaded and opened again to show JoinControl.
    web.setEventNow(std::nullopt);
    ASSERT_NO_FATAL_FAILURE(Open(Listed("WINDGROUP1")));
    ASSERT_TRUE(Shown("JoinControl"));
    EXPECT_EQ(TextOf("JoinControl/JoinButton"), "JOIN EVENT");
    EXPECT_EQ(TextOf("Time"), "The ride has started.\nYou will appear close to event owner.");
    TapPart("JoinControl/JoinButton");
    ASSERT_TRUE(h.RunUntil([&] { return !h.Sim().screenApp().commands("start_ride").isEmpty(); }));
    // The wait above ensures the list has an entry for last to return.
    const auto start = h.Sim().screenApp().commands("start_ride").last();
    EXPECT_EQ(start.payload["roadUUID"].toString().toStdString(), "rs-event-502");
    ASSERT_TRUE(h.RunUntil([] { return PageKey() == "10-0"; })) << PageKey();
}

}  // namespace
}  // namespace nolvi::e2e
