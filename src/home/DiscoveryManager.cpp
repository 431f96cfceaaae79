/*
 * Keeps the checklist rows, a local cache and the rider's server preferences in step.
 * SetupDiscoveryItems shows the cached states at once, then asks the server and shows its answers
 * over them. Both passes go through SetupDiscoveryItem, which finds the row, sets its mark and
 * writes the cache. UpdateDiscoveryItem works the other way: it stores on the server first and
 * touches row and cache only when that succeeds.
 */
#include "home/DiscoveryManager.h"

#include <vector>

#include "backend/RiderPrefs.h"
#include "home/DiscoveryItem.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace nolvi {

namespace {

constexpr const char* kRowPrefix = "DItem";

std::string RowName(int n) {
    return kRowPrefix + std::to_string(n);
}

std::string PrefKey(int n) {
    return "Dicovery" + std::to_string(n) + "Completed";
}

// One settings key per item, read and written alike: "DiscoveryItem<N>" for the row "DItem<N>".
std::string CacheKey(const std::string& rowName) {
    const std::string prefix = kRowPrefix;
    // "DItem3" loses its five-letter prefix and becomes "DiscoveryItem3"; a name without the
    // prefix is appended whole.
    if (rowName.starts_with(prefix)) return "DiscoveryItem" + rowName.substr(prefix.size());
    return "DiscoveryItem" + rowName;
}

Settings* Store() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetPlatform().settings.get() : nullptr;
}

// The node the rows are looked up under: one named "Canvas", else the app's own canvas (its top
// node, "MobileAPP").
Node* FindCanvas() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    Node& root = engine->Root();
    if (Node* canvas = root.FindDeep("Canvas")) return canvas;
    return root.Find("MobileAPP");
}

// Gives null both for a name not in the map and for a row whose Ref has emptied, so either case
// leads SetupDiscoveryItem to search again.
DiscoveryItem* Row(const std::string& name) {
    const auto it = DiscoveryManager::DiscoveryItems.find(name);
    return it == DiscoveryManager::DiscoveryItems.end() ? nullptr : it->second.Get();
}

void LogMissing(const std::string& name) {
    Log::Info("DiscoveryManager: Discovery item: " + name +
              " Could not be found in the scene, please double check it!");
}

}  // namespace

void DiscoveryManager::SetupDiscoveryItems() {
    Settings* store = Store();
    for (int n = 1; n <= kItemCount; ++n) {
        const int fallback = n == kAccount ? 1 : 0;
        const int cached = store ? store->GetInt(CacheKey(RowName(n)), fallback) : fallback;
        SetupDiscoveryItem(RowName(n), cached == 1);
    }
    // The keys go in item order because the reply is matched by position: value 0 belongs to
    // "DItem1".
    std::vector<RiderPrefs::dataGETListElement<bool>> keys;
    for (int n = 1; n <= kItemCount; ++n)
        keys.push_back({.key = PrefKey(n), .default_val = n == kAccount});
    RiderPrefs::GetListOfValues<bool>(
        std::move(keys),
        [](std::optional<std::vector<RiderPrefs::dataBaseClass<bool>>> values) {
            if (!values) return;
            // By position; only the eight keys asked for have rows.
            for (std::size_t i = 0; i < values->size() && i < kItemCount; ++i)
                SetupDiscoveryItem(RowName(static_cast<int>(i) + 1), (*values)[i].value);
        },
        [](const std::string&) {});
}

void DiscoveryManager::SetupDiscoveryItem(const std::string& name, bool completed) {
    DiscoveryItem* item = Row(name);
    if (!item) {
        Node* canvas = FindCanvas();
        if (!canvas) {
            LogMissing(name);
            return;
        }
        // The whole map is rebuilt, which also drops rows that no longer exist. If two rows share
        // a name, the later one found is kept.
        DiscoveryItems.clear();
        for (DiscoveryItem* found : canvas->GetComponentsInChildren<DiscoveryItem>(true))
            DiscoveryItems[found->GetNode().Name()] = found;
        item = Row(name);
        if (!item) {
            LogMissing(name);
            return;
        }
    }
    item->Completed(completed);
    // Reached only when the row was found, so a missing row leaves its cached state as it was.
    if (Settings* store = Store()) store->SetInt(CacheKey(name), completed ? 1 : 0);
}

void DiscoveryManager::UpdateDiscoveryItem(int n, bool completed) {
    const std::string name = RowName(n);
    DiscoveryItem* item = Row(name);
    // Row only reads the map, so an update before SetupDiscoveryItems has filled it is dropped. An
    // unchanged state is not sent either.
    if (!item || item->Completed() == completed) return;
    RiderPrefs::SetBool(
        PrefKey(n), completed, [name, completed] { SetupDiscoveryItem(name, completed); },
        [name](const std::string& why) {
            Log::Info("DiscoveryManager: " + name + " was not stored: " + why);
        });
}

}  // namespace nolvi
