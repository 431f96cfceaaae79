/*
 * Builds the full set of test services and hands them to the engine as a Platform. The test keeps
 * its own access to the same objects, so what it scripts or moves there is what the engine meets.
 */
#include "support/TestPlatform.h"

namespace nolvi::testing {

// clock_ must be initialized first because http_ and timers_ receive it; that order follows the
// member declarations, not this list.
TestPlatform::TestPlatform()
    : clock_(std::make_shared<VirtualClock>()),
      http_(std::make_shared<TestHttp>(clock_)),
      sockets_(std::make_shared<TestSockets>()),
      timers_(std::make_shared<TestTimers>(clock_)),
      settings_(std::make_shared<TestSettings>()),
      secureStore_(std::make_shared<TestSecureStore>()),
      dataFolder_(std::make_shared<TempDataFolder>()),
      ble_(std::make_shared<TestBle>()),
      notifications_(std::make_shared<TestNotifications>()),
      push_(std::make_shared<TestPush>()),
      deepLinks_(std::make_shared<TestDeepLinks>()),
      clipboard_(std::make_shared<TestClipboard>()),
      browser_(std::make_shared<TestBrowser>()),
      device_(std::make_shared<TestDevice>()),
      analytics_(std::make_shared<TestAnalytics>()),
      pickers_(std::make_shared<TestPickers>()),
      permissions_(std::make_shared<TestPermissions>()),
      screenCapture_(std::make_shared<TestScreenCapture>()) {}

// Copies the shared pointers, not the services, so every Platform made here works on the same
// state.
Platform TestPlatform::Make() const {
    Platform p;
    p.wallClock = clock_;
    p.http = http_;
    p.sockets = sockets_;
    p.timers = timers_;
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
    return p;
}

void TestPlatform::Pump() {
    // Due replies are posted before the timers are pumped.
    http_->Pump();
    timers_->Pump();
}

}  // namespace nolvi::testing
