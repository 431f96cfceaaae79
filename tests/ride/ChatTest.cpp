#include <optional>
#include <string>
#include <vector>

#include "ride/ChatFixture.h"

namespace nolvi::testing {
namespace {

class ChatTest : public ChatFixture {};

// Twelve lines while the chat is shown: one row a frame, at most eleven, the first one's row
// destroyed when the twelfth shows. Lines that came while the chat was hidden waited.
TEST_F(ChatTest, TwelveLinesShowOneAFrameAndTheTwelfthTakesTheFirstRow) {
    ASSERT_NO_FATAL_FAILURE(RideAndOpenChat());
    pages().JumpToPage("10", "0");
    h.Advance(1.0);
    for (int i = 1; i <= 12; ++i) Relay("line " + std::to_string(i), "Rider " + std::to_string(i));
    h.Advance(0.5);
    EXPECT_EQ(chat().chatQueue.size(), 12u) << "hidden: the lines wait";
    EXPECT_TRUE(chat().ChatMessageItemList.empty());

    pages().JumpToPage("10", "4");
    std::size_t shown = 0;
    for (int frame = 0; frame < 40 && !chat().chatQueue.empty(); ++frame) {
        h.StepFrames(1);
        const std::size_t now = chat().ChatMessageItemList.size();
        EXPECT_LE(now, shown + 1) << "one line a frame";
        shown = now;
    }
    EXPECT_TRUE(chat().chatQueue.empty());
    h.StepFrames(1);
    ASSERT_EQ(Rows().size(), Chat::kMaxRows);
    EXPECT_EQ(Rows().front(), "Rider 2|line 2");
    EXPECT_EQ(Rows().back(), "Rider 12|line 12");
    EXPECT_EQ(RowNodes(), 11) << "the first line's row is destroyed";
    // A line shown while the rider looks further up: back at the bottom 0.1 s later.
    h.Advance(0.5);
    chat().OnChatReceive("line 13", "se", "Rider 13", "13");
    h.StepFrames(1);
    chat().scrollView.Get()->SetVerticalNormalizedPosition(1);
    h.Advance(0.12);
    EXPECT_EQ(chat().scrollView.Get()->VerticalNormalizedPosition(), 0.f);
    // The newest row is in view.
    h.Advance(0.2);
    EXPECT_EQ(chat().scrollView.Get()->VerticalNormalizedPosition(), 0.f);
    const Rect list = h.Find(std::string(kChatPage) + "ChatList")->WorldRect();
    const Rect newest = chat().ChatMessageItemList.back().Get()->GetNode().WorldRect();
    EXPECT_GE(newest.y, list.y);
    EXPECT_LE(newest.y + newest.h, list.y + list.h + 0.5f) << "the newest row in view";

    chat().ClearChat();
    h.StepFrames(1);
    EXPECT_TRUE(chat().ChatMessageItemList.empty());
    EXPECT_EQ(RowNodes(), 0);
}

// The riding page's own lines are never shown; the same words with more text are.
TEST_F(ChatTest, OnlyTheBareWaveLookAndConsoleLinesAreDropped) {
    ASSERT_NO_FATAL_FAILURE(RideAndOpenChat());
    for (const char* line : {"/wave", "/wave hi", "/look", "/console", "/console x", " /wave"})
        Relay(line);
    Relay("not a chat line", "Ann", "se", 2);
    h.Advance(1.0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Ann|/wave hi", "Ann|/console x", "Ann| /wave"}));
}

// A row: the sender, the local time now, the line, and a flag only for a known country's
// letters; names and lines stay as written.
TEST_F(ChatTest, ARowShowsTheSenderTimeLineAndOnlyARealFlag) {
    ASSERT_NO_FATAL_FAILURE(RideAndOpenChat());
    struct Case {
        const char* country;
        std::optional<std::string> sprite;
    };
    const Case cases[] = {
        {"se", "FlagIcons/flag_se"}, {"SE", "FlagIcons/flag_se"}, {"swe", std::nullopt},
        {"../x", std::nullopt},      {"s", std::nullopt},         {"qq", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        chat().ClearChat();
        Relay("<b>hi</b> & <i>", "<font color=red>Ann</font>", c.country);
        h.Advance(0.5);
        ASSERT_EQ(chat().ChatMessageItemList.size(), 1u) << c.country;
        ChatMessage& row = *chat().ChatMessageItemList.front().Get();
        EXPECT_EQ(row.nameLabel.Get()->text, "<font color=red>Ann</font>");
        EXPECT_EQ(row.msgLabel.Get()->text, "<b>hi</b> & <i>");
        EXPECT_EQ(row.flagImage.Get()->GetNode().ActiveSelf(), c.sprite.has_value()) << c.country;
        if (c.sprite) {
            EXPECT_EQ(row.flagImage.Get()->sprite, *c.sprite);
        }
    }
    const std::string expected =
        NolviUtils::GetHumanReadableTime(static_cast<double>(h.app().GetClock().UtcSeconds()));
    EXPECT_EQ(chat().ChatMessageItemList.front().Get()->timeLabel.Get()->text, expected);
    EXPECT_EQ(expected.size(), 5u);
}

// What the user types: console commands go to the Screen App, anything else that looks like
// one goes nowhere, the rest is a chat line on the road server.
TEST_F(ChatTest, TypedLinesGoWhereTheirTextSays) {
    ASSERT_NO_FATAL_FAILURE(RideAndOpenChat());
    struct Case {
        const char* typed;
        std::vector<std::string> console;
        std::vector<std::string> chat;
        const char* inputAfter;
    };
    const Case cases[] = {
        {"hi /console dev showgear 2 3", {"dev showgear 2 3"}, {}, ""},
        {"/console a /console b", {"a "}, {}, ""},
        {"/CONSOLE x", {}, {}, "/CONSOLE x"},
        {"/Console x", {}, {}, "/Console x"},
        {"/con", {}, {}, ""},
        {"/console", {}, {}, ""},
        {"see you at the /CONtrol", {}, {}, ""},
        {"hello", {}, {"hello"}, ""},
        {"a line of 250 characters", {}, {std::string(200, 'x')}, ""},
        {"", {}, {}, ""},
    };
    for (const Case& c : cases) {
        const auto consoleBefore = ConsoleLines().size();
        const auto chatBefore = ChatFrames().size();
        Type(ChatInput(),
             c.typed == std::string("a line of 250 characters") ? std::string(250, 'x') : c.typed);
        ChatInput().Submit();
        h.StepFrames(2);
        const auto console = ConsoleLines();
        const auto chatLines = ChatFrames();
        EXPECT_EQ(std::vector<std::string>(console.begin() + consoleBefore, console.end()),
                  c.console)
            << c.typed;
        EXPECT_EQ(std::vector<std::string>(chatLines.begin() + chatBefore, chatLines.end()), c.chat)
            << c.typed;
        EXPECT_EQ(ChatInput().GetText(), c.inputAfter) << c.typed;
        ChatInput().SetText("");
    }
    // The send button beside the input sends the same way.
    ChatInput().SetText("ride on");
    h.Press(std::string(kChatPage) + "SendButton");
    h.StepFrames(2);
    EXPECT_EQ(ChatFrames().back(), "ride on");
    EXPECT_EQ(ChatFrames().size(), 3u) << "sent once";
    EXPECT_EQ(ChatInput().GetText(), "");
}

// The Screen App route: the report of the phone and its sensors byte for byte, the thanks only
// on the acknowledgement of send_logs.
TEST_F(ChatTest, FeedbackThroughTheScreenAppCarriesTheReportAndWaitsForItsAck) {
    SensorMenuItem& trainer = AddRow(nullptr, false);
    trainer.ble_Name = "KICKR CORE 5A1F";
    trainer.typeLabel = "FTMS";
    SensorMenuItem& power = AddRow(nullptr, true);
    power.ble_Name = "Assioma Duo";
    SensorMenuItem& hr = AddRow(nullptr, false);
    hr.ble_Name = "HRM-Pro";
    sensors().trainerSource = &trainer;
    sensors().powerSource = &power;
    sensors().hrSource = &hr;
    const std::size_t listeners = MobileGateway::OnCommandResult.Count();
    // Nothing typed: nothing sent.
    SendFeedback("");
    h.Advance(1.0);
    EXPECT_TRUE(Sent("send_logs").empty());
    EXPECT_FALSE(pages().alertObject.lock()->ActiveSelf());
    // Typing keeps the end of the text in view.
    ScrollRect& view = *chat().feedbackscrollView.Get();
    view.content.lock()->sizeDelta.y = 1000;  // a text taller than the box
    h.StepFrames(1);
    view.SetVerticalNormalizedPosition(1);
    ASSERT_EQ(view.VerticalNormalizedPosition(), 1.f);
    FeedbackInput().SetText("Gears");
    EXPECT_EQ(view.VerticalNormalizedPosition(), 0.f);
    SendFeedback("Gears skip");
    EXPECT_TRUE(
        h.Logged("Feedback: Screen app connected! Detailed feedback sent from the Screen app!"));
    h.StepFrames(2);
    const auto logs = Sent("send_logs");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["payload"].value("message", ""),
              "Gears skip\n\n"
              "Device model: TestPhone 1\n"
              "Device OS: TestOS 1.0\n"
              "Mobile app Version: 1.0.0\n\n"
              "Trainer source: KICKR CORE 5A1F via BLE\n"
              "Trainer BLE protocol: FTMS\n"
              "Power source: Assioma Duo via ANT+\n"
              "Cadence source: None\n"
              "HR source: HRM-Pro via BLE");
    EXPECT_EQ(FeedbackInput().GetText(), "");
    EXPECT_EQ(h.platform().http().CountTo("support"), 0);

    // Another command's acknowledgement: still waiting.
    gatewaySocket->ServerSend(Ack("control_connect").dump(), true);
    h.Advance(0.5);
    EXPECT_FALSE(PopupShows(Chat::kThanks));
    gatewaySocket->ServerSend(Ack("SEND_LOGS", false).dump(), true);
    h.Advance(0.5);
    EXPECT_TRUE(PopupShows(Chat::kThanks)) << "the success flag is not looked at";
    EXPECT_FALSE(pages().spinnerObject.lock()->ActiveSelf()) << "no spinner with the thanks";
    EXPECT_EQ(MobileGateway::OnCommandResult.Count(), listeners) << "no longer waiting";
    h.Advance(5.0);
    EXPECT_FALSE(h.Logged("feedback time out"));

    // Without sensors and with a Screen App trainer: no protocol line.
    h.Press("MobileAPP/CustomPopup/Buttons/Ok");
    trainer.screenSensor = true;
    sensors().powerSource = nullptr;
    sensors().hrSource = nullptr;
    EXPECT_EQ(chat().DetailedText("x"),
              "x\n\nDevice model: TestPhone 1\nDevice OS: TestOS 1.0\nMobile app Version: "
              "1.0.0\n\nTrainer source: KICKR CORE 5A1F via ANT+\nPower source: None\n"
              "Cadence source: None\nHR source: None");
}

// No acknowledgement: after 5 s the wait ends with a log line only, and a late one is ignored.
TEST_F(ChatTest, AnUnansweredFeedbackEndsAfterFiveSeconds) {
    const std::size_t listeners = MobileGateway::OnCommandResult.Count();
    SendFeedback("Hello support");
    EXPECT_EQ(MobileGateway::OnCommandResult.Count(), listeners + 1);
    h.Advance(4.8);
    EXPECT_FALSE(h.Logged("feedback time out"));
    h.Advance(0.4);
    EXPECT_EQ(h.CountLogged("feedback time out"), 1);
    EXPECT_FALSE(Waiting());
    gatewaySocket->ServerSend(Ack("send_logs").dump(), true);
    h.Advance(0.5);
    EXPECT_FALSE(PopupShows(Chat::kThanks));
    EXPECT_EQ(MobileGateway::OnCommandResult.Count(), listeners);

    // Two in a row wait once; a chat that goes while one waits leaves no listener behind.
    SendFeedback("Once");
    SendFeedback("Twice");
    EXPECT_EQ(MobileGateway::OnCommandResult.Count(), listeners + 1);
    h.app().Destroy(&chat().GetNode());
    h.StepFrames(1);
    EXPECT_EQ(MobileGateway::OnCommandResult.Count(), listeners);
}

// A Screen App whose last status is 16 s old: the short text goes to the web API.
TEST_F(ChatTest, FeedbackWithAStaleScreenAppGoesToTheWebApi) {
    h.platform().http().Route("POST", "support",
                              TestHttp::Reply{200, Envelope(200, "null")}.After(0.5));
    h.Advance(16.0);
    ASSERT_TRUE(screens().connectedScreenApp);
    ASSERT_TRUE(screens().connectedScreenApp->isTimedOut());
    const std::size_t before = Sent("send_logs").size();
    const double sentAt = h.app().GetClock().Time() + 2;  // the panel's steps before the press
    SendFeedback("Screen App lost");
    EXPECT_TRUE(
        h.Logged("Feedback: Screen app not connected! Shorter feedback sent from the Mobile app!"));
    EXPECT_TRUE(Waiting());
    const RecordedRequest* post = h.platform().http().LastTo("support");
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->Method(), "POST");
    EXPECT_EQ(post->Header("uuid"), kUuid);
    EXPECT_EQ(post->Header("token"), kToken);
    const std::string body = post->Form("body");
    const std::string head =
        "Screen App lost\n Screen app not connected to the mobile app.\nClient 1.0.0, platform "
        "TestOS\nTime: ";
    ASSERT_TRUE(body.starts_with(head)) << body;
    EXPECT_NEAR(std::stod(body.substr(head.size())), sentAt / 60, 0.05);
    EXPECT_EQ(post->Form("email"), "ann@example.com");
    EXPECT_EQ(post->Form("fname"), "Ann");
    EXPECT_EQ(post->Form("lname"), "Berg");
    h.Advance(1.0);
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(PopupShows(Chat::kThanks));
    EXPECT_EQ(Sent("send_logs").size(), before);
}

// A web feedback that fails shows that it failed: an error reply, a transport failure, or no
// answer within 10 s.
TEST_F(ChatTest, AFailedWebFeedbackSaysSo) {
    struct Case {
        const char* what;
        TestHttp::Reply reply;
        double answeredBy;
        bool thanks;
    };
    const Case cases[] = {
        {"delivered", TestHttp::Reply{200, Envelope(200, "null")}, 1, true},
        {"HTTP 500", TestHttp::Reply{500, "oops"}, 1, false},
        {"HTTP 503 with a success envelope", TestHttp::Reply{503, Envelope(200, "null")}, 1, false},
        {"envelope 401", TestHttp::Reply{200, Envelope(401, "null")}, 1, false},
        {"maintenance page", TestHttp::Reply{200, "<!DOCTYPE html>"}, 1, false},
        {"transport", TestHttp::Reply::Error("Connection refused"), 1, false},
        {"no answer", TestHttp::Reply::Never(), 10.5, false},
        {"too late", TestHttp::Reply{200, Envelope(200, "null")}.After(12), 10.5, false},
    };
    gatewaySocket->Close();
    h.Advance(16.0);
    for (const Case& c : cases) {
        h.ClearLogs();
        h.platform().http().Route("POST", "support", c.reply);
        SendFeedback(std::string("about ") + c.what);
        h.Advance(9.5);
        EXPECT_EQ(Waiting(), c.answeredBy > 9.5) << c.what << ": 9.5 s in";
        h.Advance(1.0);
        EXPECT_FALSE(Waiting()) << c.what;
        EXPECT_EQ(PopupShows(Chat::kThanks), c.thanks) << c.what;
        EXPECT_EQ(PopupShows(Chat::kFeedbackFailed), !c.thanks) << c.what;
        EXPECT_EQ(h.Logged("Feedback send error! "), !c.thanks) << c.what;
        h.Press("MobileAPP/CustomPopup/Buttons/Ok");
        h.StepFrames(2);
    }
}

// Without a session there is no one to answer: nothing is sent, and the text stays.
TEST_F(ChatTest, FeedbackNeedsASession) {
    h.platform().http().Route("POST", "support", TestHttp::Reply{200, Envelope(200, "null")});
    LoginManager::instance->OnDisConnectButtonClick();
    h.Advance(16.0);
    FeedbackInput().SetText("anyone there?");
    chat().OnFeedBackSubmit();
    h.Advance(1.0);
    EXPECT_EQ(h.platform().http().CountTo("support"), 0);
    EXPECT_TRUE(PopupShows(Chat::kFeedbackFailed));
    EXPECT_EQ(FeedbackInput().GetText(), "anyone there?");
    EXPECT_TRUE(h.Logged("Feedback: not logged in, nothing sent"));
}

// Unread lines are capped: the newest 200 stay, the overflow logged once.
TEST_F(ChatTest, UnreadLinesAreCappedAndShownOnceTheChatOpens) {
    ASSERT_NO_FATAL_FAILURE(RideAndOpenChat());
    pages().JumpToPage("10", "0");
    h.Advance(1.0);
    for (int i = 0; i < 230; ++i)
        chat().OnChatReceive("line " + std::to_string(i), "se", "Ann", "1");
    EXPECT_EQ(chat().chatQueue.size(), Chat::kMaxChatLines);
    EXPECT_EQ(chat().chatQueue.front().message, "line 30");
    EXPECT_EQ(h.CountLogged("Chat: too many unread lines, dropping the oldest"), 1);
    pages().JumpToPage("10", "4");
    h.Advance(3.0);
    EXPECT_TRUE(chat().chatQueue.empty());
    EXPECT_EQ(Rows().back(), "Ann|line 229");
    EXPECT_EQ(RowNodes(), 11);
}

}  // namespace
}  // namespace nolvi::testing
