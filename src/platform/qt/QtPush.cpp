/*
 * Hands out a random registration token and passes delivered messages to the registered handler,
 * both posted through the dispatch link.
 */
#include "platform/qt/QtPush.h"

#include <QUuid>

#include "platform/Log.h"

namespace nolvi {

void QtPush::Initialize(std::function<void(const std::string& token)> onToken) {
    Log::Info("Push: initialised (desktop stand-in)");
    const std::string token = "desktop-" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    link_->Post([onToken = std::move(onToken), token] {
        if (onToken) onToken(token);
    });
}

void QtPush::OnMessage(std::function<void(const PushMessage&)> onMessage) {
    onMessage_ = std::move(onMessage);
}

void QtPush::Deliver(const PushMessage& message) {
    Log::Info(message.notification ? "Push: message \"" + message.notification->title + "\""
                                   : std::string("Push: data message"));
    // The message is captured by copy, as the caller's may be gone when this runs; the handler is
    // looked up only then, not at the call of Deliver.
    link_->Post([this, message] {
        if (onMessage_) onMessage_(message);
    });
}

}  // namespace nolvi
