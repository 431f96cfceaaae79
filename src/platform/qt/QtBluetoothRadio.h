#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/BleNative.h"

namespace nolvi {

// The desktop's real BLE central on Qt Bluetooth, behind the plug-in's method table. Calls are
// parsed on the caller's thread and carried out on the thread that created the radio (the Qt
// main thread); messages go to the receiver from that thread.
class QtBluetoothRadio : public BleNative {
public:
    struct Adapter {
        enum class State { Absent, PoweredOff, Ready };
        State state = State::Absent;
        std::string name;  // the adapter's name, or its address when it has none
    };
    // What the computer offers: the first local adapter and whether it is powered.
    static Adapter FindAdapter();

    QtBluetoothRadio();
    ~QtBluetoothRadio() override;
    QtBluetoothRadio(const QtBluetoothRadio&) = delete;
    QtBluetoothRadio& operator=(const QtBluetoothRadio&) = delete;

    std::string Call(const std::string& method, const std::vector<std::string>& args) override;
    void SetReceiver(Receiver receiver) override;

private:
    class Impl;
    struct Outlet {
        std::mutex mutex;
        Receiver receiver;
        void Send(const std::string& message);
    };
    std::shared_ptr<Outlet> outlet_ = std::make_shared<Outlet>();
    std::unique_ptr<Impl> impl_;
};

}  // namespace nolvi
