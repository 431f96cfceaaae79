/*
 * Hands each new web, UDP or TCP socket the same dispatch link, so one SetDispatcher call sets the
 * dispatcher for all three kinds.
 */
#include "platform/qt/QtSockets.h"

#include "platform/qt/QtTcpSocket.h"
#include "platform/qt/QtUdpSocket.h"
#include "platform/qt/QtWebSocket.h"

namespace nolvi {

std::shared_ptr<WebSocket> QtSockets::CreateWebSocket() {
    return std::make_shared<QtWebSocket>(link_);
}

std::shared_ptr<UdpSocket> QtSockets::CreateUdp() {
    return std::make_shared<QtUdpSocket>(link_);
}

std::shared_ptr<TcpSocket> QtSockets::CreateTcp() {
    return std::make_shared<QtTcpSocket>(link_);
}

}  // namespace nolvi
