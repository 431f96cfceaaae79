/*
 * Drives the chat and feedback code from both ends: the user's side through the app's own pages,
 * inputs and buttons, and the servers' side through fake sockets and HTTP routes. A line pushed
 * into the road socket comes back as a row read from the page, and a typed line comes back as a
 * frame read from the road or gateway socket. The app moves on only when a helper or the test
 * steps frames or advances the clock, so reading straight after a push sees the old state. The
 * road helpers need a joined ride first.
 */
#pragma once

// A ride on a joined road with the chat at hand, and the side panel's feedback box; the test
// plays the road server and the web API.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "link/Chat.h"
#include "link/ChatMessage.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "ride/RidingFixture.h"

namespace nolvi::testing {

// Both paths end in a slash so a child's name can be appended; to find the panel itself, drop the
// last character.
inline constexpr const char* kChatPage = "MobileAPP/Pages/10-4/";
inline constexpr const char* kSettings = "MobileAPP/SidePanel/Panel/SettingsPanel/";

class ChatFixture : public RidingFixture {
protected:
    // The uuid and token are the constants the tests expect in request headers, and the email and
    // names are those expected in the feedback form.
    ChatFixture() {
        // The account behind the session, as support sees it.
        h.platform().http().Route(
            "POST", "auth/login",
            TestHttp::Reply{
                200, Envelope(200, std::string(R"({"uuid":")") + kUuid + R"(","token":")" + kToken +
                                       R"(","shortId":321,"email":"ann@example.com",)"
                                       R"("fname":"Ann","lname":"Berg"})")});
    }

    Chat& chat() { return *Chat::instance; }
    PageManager& pages() { return *PageManager::instance; }

    // A ride on a joined road, with the chat page open.
    void RideAndOpenChat() {
        // The road list is in place before the ride is reported. A failed ASSERT leaves only this
        // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        h.platform().http().Route("GET", "roads/started", Roads({Road(kRoadUuid, "alps")}));
        Report(kRoadUuid, true, "ride-1");
        ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
        ASSERT_TRUE(h.RunUntil([&] { return RoadSocketOpen(); }, 3.0));
        pages().JumpToPage("10", "4");
        h.Advance(1.0);
    }
    std::shared_ptr<TestWebSocket> RoadSocket() {
        std::shared_ptr<TestWebSocket> road;
        // There is no break, so the last match wins if several sockets have 7100 in their URL;
        // with no match the result is null.
        for (const auto& s : h.platform().sockets().WebSockets())
            if (s != gatewaySocket && s->url().find("7100") != std::string::npos) road = s;
        return road;
    }
    bool RoadSocketOpen() {
        auto road = RoadSocket();
        return road && road->state() == TestWebSocket::State::Open;
    }
    // A line the road server relays.
    void Relay(const std::string& message, const std::string& sender = "Ann",
               const std::string& country = "se", int type = 0) {
        RoadSocket()->ServerSend(nlohmann::json{{"type", "request"},
                                                {"timestamp", 1},
                                                {"request", "message"},
                                                {"payload",
                                                 {{"type", type},
                                                  {"message", message},
                                                  {"sender", sender},
                                                  {"country_code", country},
                                                  {"shortID", "417"}}}}
                                     .dump(),
                                 true);
    }
    // The chat frames the road server received, by their text.
    std::vector<std::string> ChatFrames() {
        std::vector<std::string> out;
        auto road = RoadSocket();
        if (!road) return out;
        for (const auto& f : road->sent()) {
            // The last three bytes of a frame are not part of the JSON: a 60-byte frame is parsed
            // from its first 57. Text that does not parse is skipped, not thrown.
            auto json = nlohmann::json::parse(f.data.substr(0, f.data.size() - 3), nullptr, false);
            if (json.is_discarded() || json.value("request", "") != "message") continue;
            EXPECT_EQ(json["payload"].value("type", -1), 0);
            EXPECT_EQ(json["payload"].value("uuid", ""), kUuid);
            out.push_back(json["payload"].value("message", ""));
        }
        return out;
    }
    std::vector<std::string> ConsoleLines() {
        std::vector<std::string> out;
        for (const auto& f : Sent("exe_console")) out.push_back(f["payload"].value("command", ""));
        return out;
    }
    // The shown rows, oldest first, as "name|message".
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        for (const auto& row : chat().ChatMessageItemList) {
            // A list entry can outlive its row; the marker keeps the count and order of the others
            // intact.
            ChatMessage* m = row.Get();
            if (!m) {
                out.push_back("<gone>");
                continue;
            }
            out.push_back(m->nameLabel.Get()->text + "|" + m->msgLabel.Get()->text);
        }
        return out;
    }
    // Counts nodes in the page rather than list entries, so a row dropped from the list but left
    // in the tree still shows up.
    int RowNodes() {
        int n = 0;
        for (const auto& child : h.Find(std::string(kChatPage) + "ChatList/Content")->Children())
            if (child->Name() == "ChatMessage" && !child->IsDestroyed()) ++n;
        return n;
    }
    InputField& ChatInput() {
        return *h.Find(std::string(kChatPage) + "ChatInput")->GetComponent<InputField>();
    }
    InputField& FeedbackInput() {
        return *h.Find(std::string(kSettings) + "FeedbackScroll/Content/FeedbackInput")
                    ->GetComponent<InputField>();
    }
    void Type(InputField& input, const std::string& text) {
        input.ActivateInputField();
        input.ReceiveText(text);
    }
    // Opens the side panel's settings and sends the typed feedback.
    void SendFeedback(const std::string& text) {
        // The press comes a little over a second after the call starts, and one frame follows it,
        // so timeouts measured by the caller start about there.
        SidePanel& panel = *pages().sidePanel.Get();
        if (!panel.isSettingsPanelActive()) panel.isSettingsPanelActive(true);
        h.StepFrames(1);
        FeedbackInput().SetText(text);
        pages().sidePanel.Get()->Open();
        h.Advance(1.0);
        h.Press(std::string(kSettings) + "SendFeedbackButton");
        h.StepFrames(1);
    }
    // A hidden popup does not count, even if its label still holds the text.
    bool PopupShows(const std::string& text) {
        auto popup = pages().alertObject.lock();
        return popup && popup->ActiveInHierarchy() && pages().alertMessageLabel.Get()->text == text;
    }
    bool Waiting() { return pages().waitScreen.lock()->ActiveSelf(); }
};

}  // namespace nolvi::testing
