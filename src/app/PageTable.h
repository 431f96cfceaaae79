#pragma once

#include <string>
#include <vector>

namespace nolvi {

// What the back button does on a page, or when going back lands on it.
struct BackRule {
    enum class Kind {
        Previous,         // back leads to the page under this one in the history
        SkipOwnCategory,  // back skips every older page of this page's category
        OpenInstead,      // back opens `category`-`id` going forward; the history grows
        ArriveOpens,      // back landing here cuts the history to here and opens `category`-`id`
    };
    Kind kind = Kind::Previous;
    std::string category;
    std::string id;

    static BackRule Previous() { return {}; }
    static BackRule SkipOwnCategory() { return {Kind::SkipOwnCategory, "", ""}; }
    static BackRule OpenInstead(std::string cat, std::string id) {
        return {Kind::OpenInstead, std::move(cat), std::move(id)};
    }
    static BackRule ArriveOpens(std::string cat, std::string id) {
        return {Kind::ArriveOpens, std::move(cat), std::move(id)};
    }
};

// The side panel's menu item selected while a page is shown; -1 for none.
struct MenuSlot {
    int index = -1;
    // While a workout is loaded to resume; -1 keeps `index`.
    int withWorkout = -1;

    int For(bool workoutEnabled) const {
        return workoutEnabled && withWorkout >= 0 ? withWorkout : index;
    }
};

// One page of a category, as its scene file declares it.
struct PageEntry {
    std::string category;
    std::string id;
    std::string title{};
    bool useBackButton = false;
    bool hideMenuButton = false;
    MenuSlot menu{};
    BackRule back{};

    std::string Key() const { return category + "-" + id; }
};

using PageTable = std::vector<PageEntry>;

// Every category's table, in category order; the shell builds and navigates from these.
const std::vector<const PageTable*>& AllPageTables();
// The entry of a page key, or nullptr.
const PageEntry* FindPageEntry(const std::string& key);

}  // namespace nolvi
