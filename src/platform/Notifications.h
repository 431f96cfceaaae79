#pragma once

#include <functional>
#include <string>

namespace nolvi {

struct LocalNotification {
    int id = 0;
    std::string title;
    std::string body;
    std::string smallIcon;
    double fireAfterSeconds = 0;  // one-time trigger
};

class Notifications {
public:
    virtual ~Notifications() = default;
    virtual void RequestAuthorization(std::function<void(bool granted)> done) = 0;
    virtual void Schedule(const LocalNotification& notification) = 0;
    virtual void Remove(int id) = 0;
};

// Push messaging: registration token and received messages, delivered on the main thread.
class Push {
public:
    virtual ~Push() = default;
    virtual void Initialize(std::function<void(const std::string& token)> onToken) = 0;
    virtual void OnMessage(
        std::function<void(const std::string& title, const std::string& body)> onMessage) = 0;
};

}  // namespace nolvi
