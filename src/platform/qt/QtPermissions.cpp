/*
 * Answers each check with yes and each request with a grant posted to the dispatcher, not called
 * back directly.
 */
#include "platform/qt/QtPermissions.h"

#include "platform/Log.h"

namespace nolvi {

bool QtPermissions::Has(const std::string&) const {
    return true;
}

void QtPermissions::Request(const std::string& permission, std::function<void(bool granted)> done) {
    Log::Info("Permissions: " + permission + " asked; granted");
    link_->Post([done = std::move(done)] {
        if (done) done(true);
    });
}

}  // namespace nolvi
