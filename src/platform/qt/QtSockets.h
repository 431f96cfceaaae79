#pragma once

#include <memory>

#include "platform/Platform.h"
#include "platform/Sockets.h"
#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

// Makes websockets, UDP sockets and TCP streams that deliver through the engine's dispatcher.
class QtSockets : public Sockets, public NeedsDispatcher {
public:
    std::shared_ptr<WebSocket> CreateWebSocket() override;
    std::shared_ptr<UdpSocket> CreateUdp() override;
    std::shared_ptr<TcpSocket> CreateTcp() override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_->Set(dispatcher); }

private:
    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
};

}  // namespace nolvi
