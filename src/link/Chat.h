#pragma once

#include <deque>
#include <string>

#include "platform/Component.h"
#include "platform/SingleInstance.h"

namespace nolvi {

// The ride's chat: lines the road server relays, waiting to be shown.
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
    std::deque<ChatLineData> chatQueue;

    // One received line; the riding page's own "/wave", "/look" and "/console" lines are
    // dropped.
    void OnChatReceive(const std::string& message, const std::string& countryCode,
                       const std::string& sender, const std::string& senderId);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool dropping_ = false;  // the overflow was logged; cleared once there is room again
};

}  // namespace nolvi
