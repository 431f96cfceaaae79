#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/BleNative.h"
#include "sim/TrafficLog.h"

namespace nolvi::sim {

// The BLE radio of the simulator, behind the app's plug-in interface: every call is logged on
// the channel "ble". It has no peripherals yet, so it answers nothing and reports nothing.
class VirtualRadio : public BleNative {
public:
    explicit VirtualRadio(TrafficLog& log) : log_(log) {}

    std::string Call(const std::string& method, const std::vector<std::string>& args) override;
    void SetReceiver(Receiver receiver) override;

    // Sends a message to the app as the plug-in would (for tests).
    void Send(const std::string& message);

private:
    TrafficLog& log_;
    std::mutex mutex_;
    Receiver receiver_;
};

}  // namespace nolvi::sim
