#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "platform/ui/Text.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi::testing {

// The predefined popups' texts, as the rider reads them.
inline constexpr const char* kServerDownText = "Server status is down, please try again later.";
inline constexpr const char* kServerErrorText =
    "There was an error connecting to the server, reconnecting...";
inline constexpr const char* kUpdateText =
    "We've upgraded. Please take a moment to download the latest version of Nolvi Cycling "
    "#trovexa";

// What one call reported through its callbacks.
template <class T>
struct CallOutcome {
    int successes = 0;
    int errors = 0;
    T data{};
    std::string errorText;
    std::string details;
};

// A fresh app per test (the managers are single instances) with the web API client at hand.
class ApiTestBase : public ::testing::Test {
protected:
    // Boots on a platform prepared by configure; waits for the server list when asked. The
    // account pages' start-up (login page, server status check) runs only when a fixture asks
    // for it, so the client's own tests see their calls alone.
    void Boot(const std::function<void(TestPlatform&)>& configure, bool loadServers) {
        harness_.reset();
        harness_ = std::make_unique<AppHarness>(
            configure, accountStart_ ? App::SceneTweak{} : WithoutAccountStart());
        if (loadServers) {
            ASSERT_TRUE(LoadServers());
        }
    }
    bool LoadServers() {
        return h().RunUntil([&] { return api().Servers() != nullptr; }, 1.0);
    }

    AppHarness& h() { return *harness_; }
    TestHttp& http() { return h().platform().http(); }
    APIManager& api() { return *APIManager::instance; }
    PageManager& pages() { return *PageManager::instance; }

    // The text of the popup on display, or nothing.
    std::optional<std::string> Popup() {
        if (!pages().currentPopupName.has_value()) return std::nullopt;
        return pages().alertMessageLabel->text;
    }

    // Calls path for a T with callbacks that record into out.
    template <class T>
    APIManager::CancelSourcePtr CallInto(CallOutcome<T>& out, const std::string& path,
                                         std::optional<FormFields> form = std::nullopt) {
        return api().Call<T>(
            path, std::move(form),
            [&out](T v) {
                ++out.successes;
                out.data = std::move(v);
            },
            [&out](const std::string& text, const std::string& details) {
                ++out.errors;
                out.errorText = text;
                out.details = details;
            });
    }

    // For fixtures of the account pages: the app starts as it does for a rider.
    void WithAccountStart() { accountStart_ = true; }

private:
    bool accountStart_ = false;
    std::unique_ptr<AppHarness> harness_;
};

}  // namespace nolvi::testing
