/*
 * Holds the built scene against what the code expects of it, from three sides: references that
 * components declare, scene paths written in the source text, and the page tables. The path check
 * reads the source tree under NOLVI_SOURCE_DIR while the test runs, gathers the paths per file and
 * looks them up in a fresh app. Other tests break a scene on purpose through a function handed to
 * the app's constructor, to show that a loss is reported by name and that nothing else is.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/PageManager.h"
#include "app/PageTable.h"
#include "app/SidePanel.h"
#include "app/Wiring.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "ride/CatXRiding.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

namespace fs = std::filesystem;

// Nodes made at run time, so a fresh scene cannot hold them: the options popup is a copy of
// its template, the custom popup's buttons are made for each popup.
const std::vector<std::string> kMadeAtRunTime = {
    "MobileAPP/VerticalOptionsPopup",
    "MobileAPP/CustomPopup/Buttons/",
};

// Every scene path the sources spell out: "MobileAPP/..." literals, and a constant holding one
// joined to a literal (std::string(kPopup) + "/Title"). A path ending in "/" is a prefix that
// code completes at run time; its parent must exist.
std::set<std::string> PathsInSource(const std::string& source) {
    // The captured path ends at the closing quote, and a literal with a backslash in it does not
    // match. The slash is required here, so a bare "MobileAPP" is not collected.
    static const std::regex literal(R"re("(MobileAPP/[^"\\]*)")re");
    // Here the slash is optional, because a constant that holds just "MobileAPP" can still be the
    // base of a join such as + "/Pages".
    static const std::regex constant(R"re((k\w+)\s*=\s*"(MobileAPP/?[^"\\]*)")re");
    static const std::regex joined(R"re((?:std::string\()?(k\w+)\)?\s*\+\s*"(/[^"\\]*)")re");
    // Comment lines show example paths, not lookups.
    static const std::regex commentLine(R"re((^|\n)\s*//[^\n]*)re");
    // $1 puts back the newline that the pattern took, so neighbouring code lines stay apart. Whole
    // comment lines go, but a path in a comment behind code is still collected. The result needs a
    // name, as the iterators below refer to it.
    const std::string text = std::regex_replace(source, commentLine, "$1");
    std::set<std::string> paths;
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
        paths.insert((*it)[1]);
    // Constants are known per source text: a name joined to a literal counts when its value is set
    // in the same text, and otherwise the join is skipped.
    std::map<std::string, std::string> constants;
    for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it)
        constants[(*it)[1]] = (*it)[2];
    for (std::sregex_iterator it(text.begin(), text.end(), joined), end; it != end; ++it)
        if (auto c = constants.find((*it)[1]); c != constants.end())
            paths.insert(c->second + std::string((*it)[2]));
    return paths;
}

std::map<std::string, std::set<std::string>> PathsInTree() {
    std::map<std::string, std::set<std::string>> byFile;
    const fs::path root = NOLVI_SOURCE_DIR;
    for (const char* dir : {"src", "tests", "sim", "bench"}) {
        if (!fs::is_directory(root / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            if (entry.path().filename() == "WiringTest.cpp") continue;  // its planted paths
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            auto paths = PathsInSource(text.str());
            if (!paths.empty())
                byFile[fs::relative(entry.path(), root).string()] = std::move(paths);
        }
    }
    return byFile;
}

bool MadeAtRunTime(const std::string& path) {
    // A match must begin at position 0. The first entry has no closing slash and so covers the
    // popup and what lies below it; the second covers what lies below Buttons, while
    // "MobileAPP/CustomPopup/Buttons" itself is still looked up.
    for (const auto& made : kMadeAtRunTime)
        if (path.rfind(made, 0) == 0) return true;
    return false;
}

// The paths that the scene under the engine's root lacks, as "file: path".
std::vector<std::string> MissingPaths(const Engine& engine,
                                      const std::map<std::string, std::set<std::string>>& paths) {
    std::vector<std::string> missing;
    for (const auto& [file, set] : paths)
        for (std::string path : set) {
            // Tested before the slashes are stripped: "MobileAPP/CustomPopup/Buttons/" matches its
            // exempt prefix with the slash and would not without it.
            if (MadeAtRunTime(path)) continue;
            // Keeps the spelling from the source for the message; the lookup uses the stripped
            // copy, so "MobileAPP/Pages/" checks that "MobileAPP/Pages" exists.
            const std::string shown = path;
            while (!path.empty() && path.back() == '/') path.pop_back();
            if (!engine.Root().Find(path)) missing.push_back(file + ": " + shown);
        }
    return missing;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "  " + l + "\n";
    return out;
}

TEST(Wiring, TheWholeAppHasEveryReferenceAndEveryPathLookedUp) {
    AppHarness h;
    const auto paths = PathsInTree();
    // An empty scan would make the missing list empty too, and the test would pass without having
    // looked up a path.
    ASSERT_FALSE(paths.empty()) << "no scene path found under " << NOLVI_SOURCE_DIR;
    const auto unset = CheckWiring(h.app().Root());
    EXPECT_TRUE(unset.empty()) << Lines(unset);
    const auto missing = MissingPaths(h.app(), paths);
    EXPECT_TRUE(missing.empty()) << Lines(missing);
}

TEST(Wiring, PathsAreFoundAsLiteralsAndAsAConstantJoinedToALiteral) {
    // Traced: kPopup yields its own literal and, joined, "MobileAPP/CustomPopup/Title";
    // "MobileAPP/Pages/" keeps its slash; kOther has no value here, and the commented lookup is
    // dropped.
    const auto paths = PathsInSource(R"(
        constexpr const char* kPopup = "MobileAPP/CustomPopup";
        h.Press("MobileAPP/SidePanel/TopBar/BackButton");
        h.TextOf(std::string(kPopup) + "/Title");
        h.Find("MobileAPP/Pages/" + key);
        kOther + "/Ignored";
        // h.Find("MobileAPP/Commented/Out");
    )");
    EXPECT_EQ(paths,
              (std::set<std::string>{"MobileAPP/CustomPopup", "MobileAPP/CustomPopup/Title",
                                     "MobileAPP/Pages/", "MobileAPP/SidePanel/TopBar/BackButton"}));
}

// A scene that lost a reference or a node the code and tests rely on.
struct AppWithPlantedFaults : App {
    // Two references are cleared and one node is renamed. The rename breaks lookup by path but
    // leaves no reference unset, so each of the two checks has its own fault to find.
    explicit AppWithPlantedFaults(Platform p)
        : App(std::move(p), [](Node& app) {
              app.Find("Categories/CatXRiding")->GetComponent<CatXRiding>()->ridingArea.reset();
              app.GetComponent<PageManager>()->cat5Manager.Reset();
              app.Find("SidePanel/TopBar/MenuButton")->SetName("Menu");
          }) {}
};

TEST(Wiring, ReportsAPlantedUnsetReferenceAndAPlantedMissingPath) {
    Harness<AppWithPlantedFaults> h;
    EXPECT_EQ(CheckWiring(h.app().Root()),
              (std::vector<std::string>{
                  "MobileAPP: reference cat5Manager is not set",
                  "MobileAPP/Categories/CatXRiding: reference ridingArea is not set",
              }));
    const auto missing = MissingPaths(
        h.app(),
        {{"tests/x.cpp",
          {"MobileAPP/SidePanel/TopBar/MenuButton", "MobileAPP/SidePanel/TopBar/BackButton"}}});
    EXPECT_EQ(missing,
              std::vector<std::string>{"tests/x.cpp: MobileAPP/SidePanel/TopBar/MenuButton"});
}

// The account objects declare each reference they rely on: one lost from the scene is
// reported by name.
TEST(Wiring, EachLostReferenceOfTheAccountObjectsIsNamed) {
    using Reset = std::function<void(Node&)>;
    // Turns a change to one manager into the function over the app node that the harness takes. f
    // is captured by copy, because the returned function outlives this call.
    auto session = [](std::function<void(LoginManager&)> f) -> Reset {
        return [f](Node& app) { f(*app.GetComponentInChildren<LoginManager>(true)); };
    };
    auto account = [](std::function<void(Cat3Manager&)> f) -> Reset {
        return [f](Node& app) { f(*app.GetComponentInChildren<Cat3Manager>(true)); };
    };
    // The name is the text the report must contain. An emptied list is reported by the first index
    // it lacks, so clear() gives [0] and cutting pages to one element gives [1]; an element that
    // is present but unset gives [].
    const std::vector<std::pair<std::string, Reset>> refs = {
        {"userLogin", session([](LoginManager& m) { m.userLogin.Reset(); })},
        {"startPanel", session([](LoginManager& m) { m.startPanel.reset(); })},
        {"mainView", session([](LoginManager& m) { m.mainView.reset(); })},
        {"loginInputField", session([](LoginManager& m) { m.loginInputField.Reset(); })},
        {"passwordInputField", session([](LoginManager& m) { m.passwordInputField.Reset(); })},
        {"statusLabel", session([](LoginManager& m) { m.statusLabel.Reset(); })},
        {"autoConnectToggle", session([](LoginManager& m) { m.autoConnectToggle.Reset(); })},
        {"TutorialScreens[0]", session([](LoginManager& m) { m.TutorialScreens.clear(); })},
        {"TutorialScreens[]", session([](LoginManager& m) { m.TutorialScreens.front().reset(); })},
        {"pages[1]", account([](Cat3Manager& m) { m.pages.resize(1); })},
        {"pageManager", account([](Cat3Manager& m) { m.pageManager.Reset(); })},
        {"loginPrompt", account([](Cat3Manager& m) { m.loginPrompt.reset(); })},
        {"SplashScreenLogo", account([](Cat3Manager& m) { m.SplashScreenLogo.reset(); })},
        {"loginInputField", account([](Cat3Manager& m) { m.loginInputField.Reset(); })},
        {"passwordInputField", account([](Cat3Manager& m) { m.passwordInputField.Reset(); })},
        {"loginShowpassToggle", account([](Cat3Manager& m) { m.loginShowpassToggle.Reset(); })},
        {"page5_loginStatus", account([](Cat3Manager& m) { m.page5_loginStatus.Reset(); })},
        {"resetPasswordInputField",
         account([](Cat3Manager& m) { m.resetPasswordInputField.Reset(); })},
        {"page7_resetPasswordStatus",
         account([](Cat3Manager& m) { m.page7_resetPasswordStatus.Reset(); })},
        {"pageResetSuccess", account([](Cat3Manager& m) { m.pageResetSuccess.Reset(); })},
        {"rider_id", account([](Cat3Manager& m) { m.rider_id.Reset(); })},
        {"LoginLandingHScrollSnap",
         account([](Cat3Manager& m) { m.LoginLandingHScrollSnap.Reset(); })},
        {"LoginLandingPageTemplate",
         account([](Cat3Manager& m) { m.LoginLandingPageTemplate.Reset(); })},
        {"LoginLandingPageDots", account([](Cat3Manager& m) { m.LoginLandingPageDots.Reset(); })},
        {"LoginLandingPageData[0]",
         account([](Cat3Manager& m) { m.LoginLandingPageData.clear(); })},
    };
    for (const auto& [name, reset] : refs) {
        SCOPED_TRACE(name);
        // A new app for each entry, so that one reset does not carry over into the next count.
        AppHarness h(nullptr, reset);
        const auto unset = CheckWiring(h.app().Root());
        // Exactly one report shows both that the loss was seen and that no intact reference is
        // complained about; unset[0] below relies on it.
        ASSERT_EQ(unset.size(), 1u) << Lines(unset);
        EXPECT_NE(unset[0].find("reference " + name + " is not set"), std::string::npos)
            << unset[0];
    }
}

// Each table entry is a registered page at its key's path with the entry's values, and the
// entries of one category agree on the menu item (the side panel selects by category).
TEST(Wiring, EveryPageOfTheTablesIsInTheSceneAsItsEntrySays) {
    AppHarness h;
    PageManager& pm = *PageManager::instance;
    std::set<std::string> keys;
    std::map<std::string, MenuSlot> menuOf;
    for (const PageTable* table : AllPageTables())
        for (const PageEntry& entry : *table) {
            EXPECT_TRUE(keys.insert(entry.Key()).second) << entry.Key() << " twice";
            MAPage* page = pm.GetPage(entry.category, entry.id);
            ASSERT_NE(page, nullptr) << entry.Key();
            // The page registered under category and id must be the very node found by its path,
            // compared by address.
            EXPECT_EQ(&page->GetNode(), h.Find("MobileAPP/Pages/" + entry.Key()));
            EXPECT_EQ(page->useBackButton, entry.useBackButton) << entry.Key();
            EXPECT_EQ(page->hideMenuButton, entry.hideMenuButton) << entry.Key();
            EXPECT_EQ(page->backRule.kind, entry.back.kind) << entry.Key();
            if (entry.back.kind == BackRule::Kind::OpenInstead ||
                entry.back.kind == BackRule::Kind::ArriveOpens) {
                EXPECT_NE(FindPageEntry(entry.back.category + "-" + entry.back.id), nullptr)
                    << entry.Key() << " leads to a page no table has";
            }
            // emplace keeps the slot of the category's first entry and tells whether it inserted;
            // later entries are compared with that slot.
            auto [it, first] = menuOf.emplace(entry.category, entry.menu);
            EXPECT_TRUE(first || (it->second.index == entry.menu.index &&
                                  it->second.withWorkout == entry.menu.withWorkout))
                << entry.Key() << " selects another menu item than its category";
        }
    // Each distinct key was matched to its own child above, so equal counts mean that the scene
    // has no page without a table entry.
    EXPECT_EQ(keys.size(), h.Find("MobileAPP/Pages")->Children().size());
}

}  // namespace
}  // namespace nolvi::testing
