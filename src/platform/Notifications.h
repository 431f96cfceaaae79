#pragma once

#include <functional>
#include <optional>
#include <string>

namespace nolvi {

struct LocalNotification {
    int id = 0;
    std::string title;
    std::string body;
    std::string smallIcon;
    double fireAfterSeconds = 0;  // one-time trigger
};

// Local notifications of the system. Every answer is delivered on the main thread.
class Notifications {
public:
    // granted; when declined, the service's reason.
    using AuthorizationDone = std::function<void(bool granted, const std::string& error)>;
    // scheduled; when not, the service's error text.
    using ScheduleDone = std::function<void(bool scheduled, const std::string& error)>;

    virtual ~Notifications() = default;
    virtual void RequestAuthorization(AuthorizationDone done) = 0;
    // A request with an id that is pending already replaces it.
    virtual void Schedule(const LocalNotification& notification, ScheduleDone done) = 0;
    // Removes the pending request with that id; an id without one changes nothing.
    virtual void Remove(int id) = 0;
};

// A received push message. Data-only messages have no notification part.
struct PushMessage {
    struct Notification {
        std::string title;
        std::string body;
    };
    std::optional<Notification> notification;
};

// Push messaging: registration token and received messages, delivered on the main thread.
class Push {
public:
    virtual ~Push() = default;
    virtual void Initialize(std::function<void(const std::string& token)> onToken) = 0;
    // The one listener; a new one replaces it.
    virtual void OnMessage(std::function<void(const PushMessage& message)> onMessage) = 0;
};

}  // namespace nolvi
