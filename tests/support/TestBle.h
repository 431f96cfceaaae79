#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/BleNative.h"
#include "platform/Platform.h"
#include "support/DispatcherLink.h"

namespace nolvi::testing {

// The native BLE plug-in played by the test: calls are recorded and answered from a table,
// messages reach the app's receiver on the next frame.
class TestBle : public BleNative, public NeedsDispatcher {
public:
    struct BleCall {
        std::string method;
        std::vector<std::string> args;
    };
    using CallHook =
        std::function<void(const std::string& method, const std::vector<std::string>& args)>;

    std::string Call(const std::string& method, const std::vector<std::string>& args) override;
    void SetReceiver(Receiver receiver) override;
    // The engine going away forgets the app's receiver.
    void SetDispatcher(Dispatcher* dispatcher) override;

    std::vector<BleCall> calls() const;
    std::vector<BleCall> CallsTo(const std::string& method) const;
    int CountCalls(const std::string& method) const;
    void ClearCalls();
    // What Call(method, ...) returns from now on (empty text when unset).
    void SetReply(const std::string& method, const std::string& text);
    // Called after each Call is recorded (for example to post the plug-in's answer).
    void SetCallHook(CallHook hook);

    // Delivers a "~"-separated message to the receiver at the start of the next frame.
    void Post(const std::string& message);
    bool hasReceiver() const;

private:
    DispatcherLink link_;
    mutable std::mutex mutex_;
    std::vector<BleCall> calls_;
    std::map<std::string, std::string> replies_;
    Receiver receiver_;
    CallHook hook_;
};

}  // namespace nolvi::testing
