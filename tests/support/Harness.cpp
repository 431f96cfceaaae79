/*
 * Builds the scene tweak that resets the page manager's cat3Manager link, and fails the test when
 * the node carries no PageManager.
 */
#include "support/Harness.h"

#include <gtest/gtest.h>

#include "app/PageManager.h"

namespace nolvi::testing {

App::SceneTweak WithoutAccountStart() {
    return [](Node& mobileApp) {
        auto* pm = mobileApp.GetComponent<PageManager>();
        if (!pm) {
            ADD_FAILURE() << "no page manager on " << mobileApp.Name();
            return;
        }
        pm->cat3Manager.Reset();
    };
}

}  // namespace nolvi::testing
