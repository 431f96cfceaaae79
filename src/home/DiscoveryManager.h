#pragma once

#include <map>
#include <string>

#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

class DiscoveryItem;

// The onboarding checklist: eight tasks, each a row "DItem<N>" with a done or not-done mark. The
// state is a rider preference on the server, cached in the settings store and shown from the
// cache first.
class DiscoveryManager {
public:
    // The tasks, by number. Item 1 counts as done from the start.
    enum Item : int {
        kAccount = 1,    // create the account
        kTour = 2,       // watch the app tour
        kSensor = 3,     // pair a sensor
        kScreenApp = 4,  // link the Screen App
        kRideWith = 5,   // ride with another rider
        kWorkout = 6,    // start a workout
        kGear = 7,       // equip new gear or a new avatar
        kCommunity = 8,  // join the riders' group
    };
    static constexpr int kItemCount = 8;

    // The rows found under the canvas, by scene name.
    static inline std::map<std::string, Ref<DiscoveryItem>> DiscoveryItems;

    // Shows all eight items, first from the local cache, then from the server.
    static void SetupDiscoveryItems();
    // Shows one item's state and caches it locally.
    static void SetupDiscoveryItem(const std::string& name, bool completed);
    // Marks task n done or not done: stored on the server, then shown and cached.
    static void UpdateDiscoveryItem(int n, bool completed);
};

// The checklist page "2","4" (DiscoveryScene.cpp): its rows, their actions and the survey entry.
void BuildChecklistPage(Node& page);

}  // namespace nolvi
