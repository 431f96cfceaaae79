/*
 * Builds one set of Qt services and hands them out as a Platform. The constructor makes them in
 * order of need: the data folder comes early because its root places the settings, secrets and
 * notification files, and the wall clock comes before the notifications that take it. Make()
 * copies the shared pointers, so the engine works on the same objects that the getters expose,
 * apart from the timers and the image decoder, which are made anew on each call.
 */
#include "platform/qt/QtPlatform.h"

#include "platform/qt/QtAnalytics.h"
#include "platform/qt/QtBleNative.h"
#include "platform/qt/QtBrowser.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtDataFolder.h"
#include "platform/qt/QtDeepLinks.h"
#include "platform/qt/QtDevice.h"
#include "platform/qt/QtHttp.h"
#include "platform/qt/QtImageDecoder.h"
#include "platform/qt/QtNotifications.h"
#include "platform/qt/QtPermissions.h"
#include "platform/qt/QtPickers.h"
#include "platform/qt/QtPush.h"
#include "platform/qt/QtScreenCapture.h"
#include "platform/qt/QtSecureStore.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtSockets.h"
#include "platform/qt/QtTimers.h"
#include "platform/qt/QtWallClock.h"

namespace nolvi {

QtPlatform::QtPlatform() : QtPlatform(Options{}) {}

QtPlatform::QtPlatform(Options options) {
    wallClock_ = std::make_shared<QtWallClock>();
    dataFolder_ = std::make_shared<QtDataFolder>(options.dataFolder);
    // Read after the folder is made and used for the file paths below, so the files stay together
    // under one root.
    const auto root = dataFolder_->Root();
    settings_ = std::make_shared<QtSettings>(root / kSettingsFile);
    // The device id lives apart from the app's settings, so that clearing them keeps it.
    deviceSettings_ = std::make_shared<QtSettings>(root / kDeviceFile);
    QtSecureStore::Options secure;
    secure.fallbackFile = root / kSecretsFile;
    secure.service = options.keyringService;
    secure.useKeyring = options.useKeyring;
    secureStore_ = std::make_shared<QtSecureStore>(secure);
    http_ = std::make_shared<QtHttp>();
    sockets_ = std::make_shared<QtSockets>();
    ble_ = std::make_shared<QtBleNative>();
    notifications_ = std::make_shared<QtNotifications>(root / kNotificationsFile, wallClock_);
    push_ = std::make_shared<QtPush>();
    deepLinks_ = std::make_shared<QtDeepLinks>();
    clipboard_ = std::make_shared<QtClipboard>();
    browser_ = std::make_shared<QtBrowser>();
    device_ = std::make_shared<QtDevice>(
        deviceSettings_, options.appVersion.empty() ? NOLVI_QT_APP_VERSION : options.appVersion);
    analytics_ = std::make_shared<QtAnalytics>();
    pickers_ = std::make_shared<QtPickers>();
    permissions_ = std::make_shared<QtPermissions>();
    screenCapture_ = std::make_shared<QtScreenCapture>();
}

QtPlatform::~QtPlatform() = default;

// Replaces the pointer, not the object behind it: a Platform made earlier holds its own reference
// and keeps the browser it was given.
void QtPlatform::SetBrowserOpener(std::function<bool(const QUrl&)> opener) {
    browser_ = std::make_shared<QtBrowser>(std::move(opener));
}

Platform QtPlatform::Make() const {
    Platform p;
    p.wallClock = wallClock_;
    p.http = http_;
    p.sockets = sockets_;
    // Made per call, so two engines do not share one timers object; no member keeps it, and it
    // lives as long as the Platform's copies do.
    p.timers = std::make_shared<QtTimers>();
    p.settings = settings_;
    p.secureStore = secureStore_;
    p.dataFolder = dataFolder_;
    p.ble = ble_;
    p.notifications = notifications_;
    p.push = push_;
    p.deepLinks = deepLinks_;
    p.clipboard = clipboard_;
    p.browser = browser_;
    p.device = device_;
    p.analytics = analytics_;
    p.pickers = pickers_;
    p.permissions = permissions_;
    p.screenCapture = screenCapture_;
    p.imageDecoder = std::make_shared<QtImageDecoder>();
    return p;
}

}  // namespace nolvi
