#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/Platform.h"

class QUrl;

namespace nolvi {

class QtAnalytics;
class QtBleNative;
class QtBrowser;
class QtClipboard;
class QtDataFolder;
class QtDeepLinks;
class QtDevice;
class QtHttp;
class QtNotifications;
class QtPermissions;
class QtPickers;
class QtPush;
class QtScreenCapture;
class QtSecureStore;
class QtSettings;
class QtSockets;
class QtWallClock;

// Every platform service on Qt 6. Make it on the Qt main thread after the application object;
// Make() hands the services to an engine, which wires its dispatcher into them.
class QtPlatform {
public:
    struct Options {
        std::filesystem::path dataFolder;  // empty: the system's application data location
        std::string appVersion;            // empty: the version the build was configured with
        bool useKeyring = true;            // false: secrets go to the owner-only file at once
        std::string keyringService = "Nolvi";
    };
    QtPlatform();
    explicit QtPlatform(Options options);
    ~QtPlatform();
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    Platform Make() const;
    // Opens browser addresses with `opener` from the next Make() on (the demo's stand-in).
    void SetBrowserOpener(std::function<bool(const QUrl&)> opener);

    QtSettings& GetSettings() const { return *settings_; }
    QtSecureStore& GetSecureStore() const { return *secureStore_; }
    QtDataFolder& GetDataFolder() const { return *dataFolder_; }
    QtDevice& GetDevice() const { return *device_; }
    QtBleNative& GetBle() const { return *ble_; }
    QtDeepLinks& GetDeepLinks() const { return *deepLinks_; }
    QtPush& GetPush() const { return *push_; }
    QtNotifications& GetNotifications() const { return *notifications_; }
    QtScreenCapture& GetScreenCapture() const { return *screenCapture_; }
    QtHttp& GetHttp() const { return *http_; }
    QtPickers& GetPickers() const { return *pickers_; }

    // File names inside the data folder.
    static constexpr const char* kSettingsFile = "settings.ini";
    static constexpr const char* kDeviceFile = "device.ini";
    static constexpr const char* kSecretsFile = "secrets.json";
    static constexpr const char* kNotificationsFile = "notifications.json";

private:
    std::shared_ptr<QtWallClock> wallClock_;
    std::shared_ptr<QtDataFolder> dataFolder_;
    std::shared_ptr<QtSettings> settings_;
    std::shared_ptr<QtSettings> deviceSettings_;
    std::shared_ptr<QtSecureStore> secureStore_;
    std::shared_ptr<QtHttp> http_;
    std::shared_ptr<QtSockets> sockets_;
    std::shared_ptr<QtBleNative> ble_;
    std::shared_ptr<QtNotifications> notifications_;
    std::shared_ptr<QtPush> push_;
    std::shared_ptr<QtDeepLinks> deepLinks_;
    std::shared_ptr<QtClipboard> clipboard_;
    std::shared_ptr<QtBrowser> browser_;
    std::shared_ptr<QtDevice> device_;
    std::shared_ptr<QtAnalytics> analytics_;
    std::shared_ptr<QtPickers> pickers_;
    std::shared_ptr<QtPermissions> permissions_;
    std::shared_ptr<QtScreenCapture> screenCapture_;
};

}  // namespace nolvi
