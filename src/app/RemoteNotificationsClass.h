#pragma once

#include <functional>
#include <string>

#include "app/NotificationClass.h"

namespace nolvi {

struct PushMessage;

// Push messaging: registers with the service and logs the messages received while running.
class RemoteNotificationsClass : public NotificationClass {
public:
    // The registration token; kept in memory only, sent nowhere.
    std::string token;

    // Registered with the push service (a token came back).
    bool isAuthorized() const override { return !token.empty(); }
    // The push service asks for nothing: neither action runs.
    void requestAuthorization(std::function<void()>, std::function<void()>) override {}
    void Init() override;

private:
    void OnToken(const std::string& received);
    static void OnMessage(const PushMessage& message);
};

}  // namespace nolvi
