#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/Device.h"
#include "platform/Settings.h"

class QObject;

namespace nolvi {

// Facts of this computer. The unique id is made once and kept in the given store, so it stays
// the same for the installation. Reachability comes from QNetworkInformation; where no backend
// loads, the network counts as reachable (said once in the log). Focus follows the application
// window once TrackFocus() is called; without a window the app counts as focused.
class QtDevice : public Device {
public:
    QtDevice(std::shared_ptr<Settings> idStore, std::string appVersion);
    ~QtDevice() override;

    std::string UniqueId() const override { return uniqueId_; }
    std::string Model() const override { return model_; }
    std::string OperatingSystem() const override { return os_; }
    std::string AppVersion() const override { return appVersion_; }
    std::string RegionCode() const override;
    bool InternetReachable() const override;
    bool HasFocus() const override { return focused_; }
    void SetTargetFrameRate(int fps) override;
    void SetNeverSleep(bool neverSleep) override;
    // The input method's panel; never up on a desktop.
    bool KeyboardVisible() const override;
    // Leaves the event loop once control returns to it.
    void Quit() override;

    // Follows the GUI application's active state (call once a window exists).
    void TrackFocus();
    // Sets focus as a window manager would; notifies onFocusChanged on a change.
    void SetFocused(bool focused);
    // Desktops have no low-memory signal; this raises one (tests, a debug menu).
    void RaiseLowMemory();

    int TargetFrameRate() const { return targetFrameRate_; }
    bool NeverSleep() const { return neverSleep_; }

    static constexpr const char* kIdKey = "DeviceUniqueId";

private:
    std::shared_ptr<Settings> idStore_;
    std::string uniqueId_, model_, os_, appVersion_;
    std::atomic<bool> focused_{true};
    std::atomic<int> targetFrameRate_{120};
    std::atomic<bool> neverSleep_{false};
    mutable bool networkTried_ = false;
    std::unique_ptr<QObject> focusContext_;
};

}  // namespace nolvi
