#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/BleNative.h"
#include "platform/Platform.h"
#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

// The BLE plug-in of the desktop. It forwards calls to a pluggable radio (any BleNative, such as
// the simulator's virtual radio) and posts the radio's messages to the receiver on the main
// thread. Without a radio it is an empty one: calls are recorded and answered with nothing.
class QtBleNative : public BleNative, public NeedsDispatcher {
public:
    struct CallRecord {
        std::string method;
        std::vector<std::string> args;
    };

    std::string Call(const std::string& method, const std::vector<std::string>& args) override;
    void SetReceiver(Receiver receiver) override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_->Set(dispatcher); }

    // Plugs a radio in (nullptr unplugs). Its messages may come from any thread.
    void SetBackend(std::shared_ptr<BleNative> backend);
    // The most recent calls (at least the last kKeptCalls / 2), oldest first.
    std::vector<CallRecord> Calls() const;
    static constexpr std::size_t kKeptCalls = 1024;

private:
    struct Shared {
        Receiver receiver;  // main thread only
    };
    mutable std::mutex mutex_;
    std::vector<CallRecord> calls_;
    std::shared_ptr<BleNative> backend_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
};

}  // namespace nolvi
