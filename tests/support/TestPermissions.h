#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Pickers.h"
#include "platform/Platform.h"
#include "support/DispatcherLink.h"

namespace nolvi::testing {

// Runtime permissions. A request is answered on the next frame: granted when already granted or
// when grantOnRequest is set (which then grants it for good).
class TestPermissions : public Permissions, public NeedsDispatcher {
public:
    bool Has(const std::string& permission) const override;
    void Request(const std::string& permission, std::function<void(bool granted)> done) override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_.Set(dispatcher); }

    std::set<std::string> granted;
    bool grantOnRequest = true;
    // Permissions the app asked for, in order.
    std::vector<std::string> requests() const;

private:
    DispatcherLink link_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace nolvi::testing
