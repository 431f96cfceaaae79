#pragma once

#include "platform/Pickers.h"
#include "platform/Platform.h"
#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

// Runtime permissions of the desktop: all granted, as a user who says yes would.
class QtPermissions : public Permissions, public NeedsDispatcher {
public:
    bool Has(const std::string& permission) const override;
    void Request(const std::string& permission, std::function<void(bool granted)> done) override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_->Set(dispatcher); }

private:
    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
};

}  // namespace nolvi
