#pragma once

#include <atomic>
#include <string>

#include "platform/Device.h"
#include "platform/Platform.h"
#include "support/DispatcherLink.h"

namespace nolvi::testing {

// Device facts set by the test, and the switches the app sets, recorded.
class TestDevice : public Device, public NeedsDispatcher {
public:
    std::string uniqueId = "test-device-0001";
    std::string model = "TestPhone 1";
    std::string operatingSystem = "TestOS 1.0";
    std::string appVersion = "1.0.0";
    std::string regionCode = "FR";

    std::string UniqueId() const override { return uniqueId; }
    std::string Model() const override { return model; }
    std::string OperatingSystem() const override { return operatingSystem; }
    std::string AppVersion() const override { return appVersion; }
    std::string RegionCode() const override { return regionCode; }
    bool InternetReachable() const override { return reachable_; }
    bool HasFocus() const override { return focus_; }
    void SetTargetFrameRate(int fps) override { targetFrameRate_ = fps; }
    void SetNeverSleep(bool neverSleep) override { neverSleep_ = neverSleep; }
    void SetDispatcher(Dispatcher* dispatcher) override { link_.Set(dispatcher); }
    bool KeyboardVisible() const override { return keyboard_; }
    void Quit() override { ++quits_; }
    // How often the app asked to quit.
    int quits() const { return quits_; }
    // The on-screen keyboard comes up (true) or goes (false), as a tap in a text field does.
    void SetKeyboardVisible(bool visible) { keyboard_ = visible; }

    void SetReachable(bool reachable) { reachable_ = reachable; }
    // Updates HasFocus and tells the app (the engine takes it on the next frame).
    void SetFocus(bool focused) {
        focus_ = focused;
        if (onFocusChanged) onFocusChanged(focused);
    }
    void RaiseLowMemory() {
        if (onLowMemory) onLowMemory();
    }

    // What the app asked for; 0 / false until it did.
    int targetFrameRate() const { return targetFrameRate_; }
    bool neverSleep() const { return neverSleep_; }

private:
    DispatcherLink link_;
    std::atomic<bool> reachable_{true};
    std::atomic<bool> focus_{true};
    std::atomic<int> targetFrameRate_{0};
    std::atomic<bool> neverSleep_{false};
    std::atomic<bool> keyboard_{false};
    std::atomic<int> quits_{0};
};

}  // namespace nolvi::testing
