#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "link/MobileGateway.h"
#include "platform/Component.h"
#include "platform/Routine.h"
#include "platform/SingleInstance.h"

namespace nolvi {

class ChatMessage;
class InputField;
class ScrollRect;

// The ride's chat and the support feedback. Lines the road server relays wait in a queue and
// are shown one per frame while the chat view is visible; typed lines go to the road server,
// or to the Screen App when they carry a console command. Feedback goes through the Screen App
// with a report of the phone and its sensors while one is connected and fresh, otherwise
// straight to the web API.
class Chat : public Component, public SingleInstance<Chat, SecondCopy::DestroyComponent> {
public:
    struct ChatLineData {
        std::string message;
        std::string country_code;
        std::string sender;
        std::string senderId;
    };
    // Lines kept until the chat view shows them, at most; the oldest make way.
    static constexpr std::size_t kMaxChatLines = 200;
    // Rows shown at most; the oldest goes when another comes.
    static constexpr std::size_t kMaxRows = 11;
    // An unanswered feedback through the Screen App ends after this.
    static constexpr double kFeedbackTimeOut = 5;
    // A web feedback with no answer by then has failed.
    static constexpr double kWebFeedbackLimit = 10;
    static constexpr const char* kThanks = "Thank you, we will get back to you shortly.";
    static constexpr const char* kFeedbackFailed =
        "Sorry, your feedback could not be sent. Please try again later.";

    Ref<InputField> chatInput;
    std::deque<ChatLineData> chatQueue;
    Ref<ScrollRect> scrollView;
    // The row copied for each shown line (inactive, outside the view).
    Ref<ChatMessage> chatMessageItemPrefab;
    std::vector<Ref<ChatMessage>> ChatMessageItemList;  // oldest first
    Ref<InputField> feedbackInput;
    Ref<ScrollRect> feedbackscrollView;

    // One received line; the riding page's own "/wave", "/look" and "/console" lines are
    // dropped.
    void OnChatReceive(const std::string& message, const std::string& countryCode,
                       const std::string& sender, const std::string& senderId);
    void OnChatSubmit();
    void OnFeedBackSubmit();
    // The gateway's acknowledgement while a feedback waits.
    void SentFeedback(const MobileGateway::ServerResponses::CommandResult& commandResult);
    void FeedbackTimeOut();
    void ClearChat();
    void ScrollDown();
    void ScrollFeedBackDown();

    // The report sent with a feedback through the Screen App.
    std::string DetailedText(const std::string& typed) const;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowLine(const ChatLineData& line);
    void SendThroughScreenApp(const std::string& typed);
    Routine SendThroughWeb(std::string typed);
    void StopWaitingForAck();
    void ShowFeedbackResult(bool sent);

    bool dropping_ = false;  // the overflow was logged; cleared once there is room again
    // The acknowledgement subscription while a feedback through the Screen App waits.
    std::optional<ConcurrentEvent<const MobileGateway::ServerResponses::CommandResult&>::Token>
        ackToken_;
};

}  // namespace nolvi
