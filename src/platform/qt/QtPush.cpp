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

void QtPush::OnMessage(std::function<void(const std::string&, const std::string&)> onMessage) {
    onMessage_ = std::move(onMessage);
}

void QtPush::Deliver(const std::string& title, const std::string& body) {
    Log::Info("Push: message \"" + title + "\"");
    link_->Post([this, title, body] {
        if (onMessage_) onMessage_(title, body);
    });
}

}  // namespace nolvi
