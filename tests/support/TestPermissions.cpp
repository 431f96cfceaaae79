/*
 * Answers permission requests from the granted set, which Has reads as well, and posts the result
 * to the caller.
 */
#include "support/TestPermissions.h"

namespace nolvi::testing {

bool TestPermissions::Has(const std::string& permission) const {
    std::lock_guard lock(mutex_);
    return granted.count(permission) > 0;
}

void TestPermissions::Request(const std::string& permission,
                              std::function<void(bool granted)> done) {
    bool answer = false;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(permission);
        // Settled at the call: Has reports a new grant at once, before done runs. A refusal leaves
        // the set unchanged.
        answer = granted.count(permission) > 0 || grantOnRequest;
        if (answer) granted.insert(permission);
    }
    link_.Post([done = std::move(done), answer] {
        if (done) done(answer);
    });
}

std::vector<std::string> TestPermissions::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace nolvi::testing
