#include "link/Chat.h"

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
    chatQueue.push_back({message, countryCode, sender, senderId});
}

}  // namespace nolvi
