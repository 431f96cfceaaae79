#pragma once

#include <memory>

#include "platform/Platform.h"
#include "platform/Sockets.h"
#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

// Makes websockets and UDP sockets that deliver through the engine's dispatcher.
class QtSockets : public Sockets, public NeedsDispatcher {
public:
    std::shared_ptr<WebSocket> CreateWebSocket() override;
    std::shared_ptr<UdpSocket> CreateUdp() override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_->Set(dispatcher); }

private:
    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
};

}  // namespace nolvi
