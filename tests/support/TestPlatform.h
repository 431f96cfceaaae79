/*
 * Gathers the test services behind one object, so a test can set up and inspect what the engine
 * uses. Make gives the engine shared pointers to the services, and the accessors give the test
 * references to those same objects. A typical run adds routes through http(), moves the clock, and
 * calls Pump so that due replies and timer ticks go out. Pump does not move the clock itself.
 */
#pragma once

#include <memory>

#include "platform/Platform.h"
#include "support/TempDataFolder.h"
#include "support/TestAnalytics.h"
#include "support/TestBle.h"
#include "support/TestBrowser.h"
#include "support/TestClipboard.h"
#include "support/TestDeepLinks.h"
#include "support/TestDevice.h"
#include "support/TestHttp.h"
#include "support/TestNotifications.h"
#include "support/TestPermissions.h"
#include "support/TestPickers.h"
#include "support/TestPush.h"
#include "support/TestScreenCapture.h"
#include "support/TestSecureStore.h"
#include "support/TestSettings.h"
#include "support/TestSockets.h"
#include "support/TestTimers.h"
#include "support/VirtualClock.h"

namespace nolvi::testing {

// One test implementation of every phone service, on one virtual clock.
class TestPlatform {
public:
    TestPlatform();
    // A copy would look independent while sharing every service with the original. Deleting the
    // copy operations also leaves the class without a move, so the pointers cannot be emptied that
    // way.
    TestPlatform(const TestPlatform&) = delete;
    TestPlatform& operator=(const TestPlatform&) = delete;

    // The services as the engine takes them (shared with this object).
    Platform Make() const;
    // Hands what is due on the virtual clock (HTTP replies) to the dispatcher and runs the
    // pool-timer ticks that are due.
    void Pump();

    // The accessors dereference without a check because the constructor fills every pointer and
    // none is reassigned. They are const yet return mutable references, since constness of this
    // object does not extend to what a shared_ptr points to.
    VirtualClock& clock() const { return *clock_; }
    TestHttp& http() const { return *http_; }
    TestSockets& sockets() const { return *sockets_; }
    TestTimers& timers() const { return *timers_; }
    TestSettings& settings() const { return *settings_; }
    TestSecureStore& secureStore() const { return *secureStore_; }
    TempDataFolder& dataFolder() const { return *dataFolder_; }
    TestBle& ble() const { return *ble_; }
    TestNotifications& notifications() const { return *notifications_; }
    TestPush& push() const { return *push_; }
    TestDeepLinks& deepLinks() const { return *deepLinks_; }
    TestClipboard& clipboard() const { return *clipboard_; }
    TestBrowser& browser() const { return *browser_; }
    TestDevice& device() const { return *device_; }
    TestAnalytics& analytics() const { return *analytics_; }
    TestPickers& pickers() const { return *pickers_; }
    TestPermissions& permissions() const { return *permissions_; }
    TestScreenCapture& screenCapture() const { return *screenCapture_; }

private:
    // Keep this declared before http_ and timers_: members are initialized in declaration order,
    // and those two are constructed from it.
    std::shared_ptr<VirtualClock> clock_;
    // Shared ownership keeps a service alive while either this object or a Platform from Make
    // still holds it.
    std::shared_ptr<TestHttp> http_;
    std::shared_ptr<TestSockets> sockets_;
    std::shared_ptr<TestTimers> timers_;
    std::shared_ptr<TestSettings> settings_;
    std::shared_ptr<TestSecureStore> secureStore_;
    std::shared_ptr<TempDataFolder> dataFolder_;
    std::shared_ptr<TestBle> ble_;
    std::shared_ptr<TestNotifications> notifications_;
    std::shared_ptr<TestPush> push_;
    std::shared_ptr<TestDeepLinks> deepLinks_;
    std::shared_ptr<TestClipboard> clipboard_;
    std::shared_ptr<TestBrowser> browser_;
    std::shared_ptr<TestDevice> device_;
    std::shared_ptr<TestAnalytics> analytics_;
    std::shared_ptr<TestPickers> pickers_;
    std::shared_ptr<TestPermissions> permissions_;
    std::shared_ptr<TestScreenCapture> screenCapture_;
};

}  // namespace nolvi::testing
