// The ride chat and support feedback over real sockets: a typed line reaches the road server
// and comes back from it, the road's bots chat; feedback goes through the Screen App while it
// is paired, and to the web API once it is not.
#include <gtest/gtest.h>

#include <string>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/SidePanel.h"
#include "e2e/RidingE2eFixture.h"
#include "link/Cat1Screen.h"
#include "link/Chat.h"
#include "link/ChatMessage.h"
#include "platform/Engine.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "sim/GatewaySim.h"
#include "sim/RoadServerSim.h"

namespace nolvi::e2e {
namespace {

// Whether a shown row reads "sender|message" for a sender that passes `who`.
template <class Who>
bool RowShown(const std::string& message, Who who) {
    const Chat* chat = Chat::instance;
    if (!chat) return false;
    for (const auto& ref : chat->ChatMessageItemList) {
        const ChatMessage* row = ref.Get();
        if (row && who(row->nameLabel.Get()->text) &&
            (message.empty() || row->msgLabel.Get()->text == message))
            return true;
    }
    return false;
}

class ChatE2eTest : public RidingE2eTest {
protected:
    CatXRiding& Riding() { return *PageManager::instance->CatXRiding.Get(); }
    Node* App(const std::string& path) { return h.GetApp().MobileApp().Find(path); }

    void Ride() {
        auto road = RunningRoad("rs-dune-loop");
        ASSERT_TRUE(road);
        MobileGateway::instance->StartRide(road->uuid, 0, false, "", false, "");
        ASSERT_TRUE(h.RunUntil(
            [&] { return Riding().ridingModeEnabled && Riding().IsCurrentlyRiding(); }, 15));
        ASSERT_TRUE(h.RunUntil([&] { return !h.Sim().roadServer().spectators().isEmpty(); }, 10));
    }
    // The side panel's settings with the text typed, and SEND FEEDBACK pressed.
    void SendFeedback(const std::string& text) {
        SidePanel& panel = *PageManager::instance->sidePanel.Get();
        panel.Open();
        h.RunFor(1.0);
        if (!panel.isSettingsPanelActive()) {
            ASSERT_TRUE(Tap(App("SidePanel/Panel/SettingsButton")));
        }
        h.RunFor(0.2);
        Chat::instance->feedbackInput.Get()->SetText(text);
        ASSERT_TRUE(Tap(App("SidePanel/Panel/SettingsPanel/SendFeedbackButton")));
    }
    // Once the side panel has made way for it.
    void DismissPopup() {
        h.RunFor(1.0);
        ASSERT_TRUE(Tap(App("CustomPopup/Buttons/Ok")));
        ASSERT_TRUE(h.RunUntil([&] { return !h.PopupShown(); }, 3));
    }
};

TEST_F(ChatE2eTest, ATypedLineReachesTheRoadServerAndTheBotsChatBack) {
    LogInAndPair();
    ASSERT_NO_FATAL_FAILURE(Ride());
    sim::RoadServerSim& road = h.Sim().roadServer();
    Riding().OpenChat();
    ASSERT_TRUE(h.RunUntil([] { return AtRest("10-4"); }, 5));

    Chat::instance->chatInput.Get()->SetText("Hello from the e2e ride");
    ASSERT_TRUE(Tap(App("Pages/10-4/SendButton")));
    ASSERT_TRUE(h.RunUntil(
        [&] {
            const auto lines = road.commands(QStringLiteral("message"));
            return !lines.isEmpty() && lines.last().payload.value("message").toString() ==
                                           QStringLiteral("Hello from the e2e ride");
        },
        5));
    EXPECT_EQ(Chat::instance->chatInput.Get()->GetText(), "");
    // Relayed back to its sender under the rider's name, and a bot answers.
    const std::string me = road.chatLines().first().sender.toStdString();
    EXPECT_TRUE(h.RunUntil(
        [&] {
            return RowShown("Hello from the e2e ride",
                            [&](const std::string& n) { return n == me; });
        },
        5));
    EXPECT_TRUE(h.RunUntil(
        [&] {
            return RowShown("", [&](const std::string& n) {
                for (const auto& rider : road.riders())
                    if (rider.bot && rider.name.toStdString() == n) return true;
                return false;
            });
        },
        5));

    // A console line goes to the Screen App, not to the riders.
    const auto chatsBefore = road.commands(QStringLiteral("message")).size();
    Chat::instance->chatInput.Get()->SetText("/console dev showgear 2 3");
    ASSERT_TRUE(Tap(App("Pages/10-4/SendButton")));
    EXPECT_TRUE(h.RunUntil(
        [&] {
            const auto c = h.Sim().screenApp().lastCommand(QStringLiteral("exe_console"));
            return c && c->payload.value("command").toString() == "dev showgear 2 3";
        },
        5));
    EXPECT_EQ(road.commands(QStringLiteral("message")).size(), chatsBefore);
}

TEST_F(ChatE2eTest, FeedbackGoesThroughTheScreenAppThenToTheWebApiOnceItIsGone) {
    LogInAndPair();
    sim::GatewaySim& screen = h.Sim().screenApp();
    ASSERT_NO_FATAL_FAILURE(SendFeedback("The trainer drops out"));
    ASSERT_TRUE(
        h.RunUntil([&] { return screen.lastCommand(QStringLiteral("send_logs")).has_value(); }, 5));
    const QString report =
        screen.lastCommand(QStringLiteral("send_logs"))->payload.value("message").toString();
    EXPECT_TRUE(report.startsWith("The trainer drops out\n\nDevice model: "))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith("HR source: None")) << report.toStdString();
    ASSERT_TRUE(h.RunUntil([&] { return h.PopupShown(); }, 5));
    EXPECT_EQ(h.PopupMessage(), Chat::kThanks);
    EXPECT_TRUE(h.Sim().web().supportRequests().isEmpty());
    ASSERT_NO_FATAL_FAILURE(DismissPopup());

    // Disconnected from the page of the Screen App, whose reports then stop reaching the phone.
    screen.setStatusPaused(true);
    PageManager::instance->Cat1Screen.Get()->DisconnnectScreenApp();
    ASSERT_TRUE(h.RunUntil(
        [] {
            const auto* s = ScreenManager::instance;
            return !s->connectedScreenApp || s->connectedScreenApp->isTimedOut();
        },
        20));
    ASSERT_NO_FATAL_FAILURE(SendFeedback("Now without the Screen App"));
    ASSERT_TRUE(h.RunUntil([&] { return !h.Sim().web().supportRequests().isEmpty(); }, 5));
    const auto post = h.Sim().web().supportRequests().first();
    EXPECT_TRUE(post.field("body").startsWith(
        "Now without the Screen App\n Screen app not connected to the mobile app.\nClient "))
        << post.field("body").toStdString();
    EXPECT_EQ(post.field("email"), QString::fromLatin1(sim::WebApi::kDemoEmail));
    EXPECT_EQ(post.header("uuid").toStdString(), LoginManager::instance->loggedInUserInfo->uuid);
    ASSERT_TRUE(h.RunUntil([&] { return h.PopupShown(); }, 5));
    EXPECT_EQ(h.PopupMessage(), Chat::kThanks);
    ASSERT_NO_FATAL_FAILURE(DismissPopup());

    // The support inbox fails: the rider is told.
    h.Sim().setFault(QStringLiteral("support"), sim::Fault(sim::Fault::Http500));
    ASSERT_NO_FATAL_FAILURE(SendFeedback("Once more"));
    ASSERT_TRUE(h.RunUntil([&] { return h.PopupShown(); }, 5));
    EXPECT_EQ(h.PopupMessage(), Chat::kFeedbackFailed);
    EXPECT_EQ(h.Sim().web().supportRequests().size(), 1);
}

}  // namespace
}  // namespace nolvi::e2e
