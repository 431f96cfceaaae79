#pragma once

#include <string>
#include <vector>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "support/Harness.h"

namespace nolvi::testing {

// The app on the test platform, with the page manager's views the shell tests read. The
// account pages do not start on their own here, so the history holds only what a test opens.
class ShellFixture : public ::testing::Test {
protected:
    static constexpr const char* kBack = "MobileAPP/SidePanel/TopBar/BackButton";

    PageManager& pm() { return *PageManager::instance; }
    static std::string PagePath(const std::string& key) { return "MobileAPP/Pages/" + key; }
    static std::pair<std::string, std::string> Split(const std::string& key) {
        const auto dash = key.find('-');
        return {key.substr(0, dash), key.substr(dash + 1)};
    }
    void Jump(const std::string& key) {
        auto [cat, id] = Split(key);
        pm().JumpToPage(cat, id);
    }
    MAPage* Page(const std::string& key) {
        auto [cat, id] = Split(key);
        return pm().GetPage(cat, id);
    }
    std::string CurrentKey() {
        MAPage* p = pm().PageStackManagement->CurrentPage();
        return p ? p->Key() : "";
    }
    std::vector<std::string> History() {
        std::vector<std::string> keys;
        for (const auto& p : pm().PageStackManagement->pagesStack)
            keys.push_back(p ? p->Key() : "?");
        return keys;
    }
    // The pages shown under the pages parent.
    std::vector<std::string> ShownPages() {
        std::vector<std::string> keys;
        for (const auto& child : h.Find("MobileAPP/Pages")->Children())
            if (child->ActiveInHierarchy()) keys.push_back(child->Name());
        return keys;
    }
    // Long enough for any slide and input block to end.
    void Settle() { h.Advance(1.0); }

    AppHarness h{nullptr, WithoutAccountStart()};
};

}  // namespace nolvi::testing
