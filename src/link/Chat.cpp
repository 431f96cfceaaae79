#include "link/Chat.h"

#include "platform/Log.h"

namespace nolvi {

void Chat::Awake() {
    ClaimInstance();
}

void Chat::OnDestroy() {
    ReleaseInstance();
}

void Chat::OnChatReceive(const std::string& message, const std::string& countryCode,
                         const std::string& sender, const std::string& senderId) {
    if (message == "/wave" || message == "/console" || message == "/look") return;
    if (chatQueue.size() < kMaxChatLines) dropping_ = false;
    while (chatQueue.size() >= kMaxChatLines) {
        if (!dropping_) Log::Warning("Chat: too many unread lines, dropping the oldest");
        dropping_ = true;
        chatQueue.pop_front();
    }
    chatQueue.push_back({message, countryCode, sender, senderId});
}

}  // namespace nolvi
