#include "app/RemoteNotificationsClass.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Notifications.h"

namespace nolvi {

void RemoteNotificationsClass::Init() {
    const auto& push = GetEngine().GetPlatform().push;
    if (!push) {
        Log::Warning("RemoteNotificationsManager: no push messaging service");
        return;
    }
    push->Initialize([self = Ref<RemoteNotificationsClass>(this)](const std::string& received) {
        if (RemoteNotificationsClass* me = self.Get()) me->OnToken(received);
    });
}

void RemoteNotificationsClass::OnToken(const std::string& received) {
    // The token is a credential of the device: its value stays out of the log.
    Log::Info("RemoteNotificationsManager: push messaging initialised");
    token = received;
    // The service keeps one listener: a refreshed token sets the same one again.
    GetEngine().GetPlatform().push->OnMessage(
        [self = Ref<RemoteNotificationsClass>(this)](const PushMessage& message) {
            if (self.Get()) OnMessage(message);
        });
}

void RemoteNotificationsClass::OnMessage(const PushMessage& message) {
    if (!message.notification) return;  // a data message: nothing for the app to show
    Log::Info("RemoteNotificationsManager: Message received: " + message.notification->body);
}

}  // namespace nolvi
