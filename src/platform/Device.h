#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nolvi {

// Facts and switches of the device. Change notices are delivered on the main thread.
class Device {
public:
    virtual ~Device() = default;
    virtual std::string UniqueId() const = 0;  // stable for the installation
    virtual std::string Model() const = 0;
    virtual std::string OperatingSystem() const = 0;
    virtual std::string AppVersion() const = 0;
    // The two-letter region (ISO 3166) of the device's culture, upper case; "" when the culture
    // names no region.
    virtual std::string RegionCode() const = 0;
    virtual bool InternetReachable() const = 0;
    virtual bool HasFocus() const = 0;
    virtual void SetTargetFrameRate(int fps) = 0;
    virtual void SetNeverSleep(bool neverSleep) = 0;
    // The on-screen keyboard covers the lower screen now; a desktop has none.
    virtual bool KeyboardVisible() const = 0;
    // Ends the application (after the current frame); a developer switch needs a fresh start.
    virtual void Quit() = 0;

    std::function<void(bool focused)> onFocusChanged;
    std::function<void()> onLowMemory;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void LogEvent(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& params) = 0;
};

}  // namespace nolvi
