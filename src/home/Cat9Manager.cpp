#include "home/Cat9Manager.h"

#include <memory>
#include <string>

#include "app/PageManager.h"
#include "app/SnapPageDots.h"
#include "backend/Cat3Manager.h"
#include "backend/DataRetriever.h"
#include "backend/records/WorkoutRecords.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {

namespace {

constexpr float kTileWidth = 1000;
constexpr float kTileHeight = 300;

bool TrainingPeaksLinked() {
    const PageManager* pm = PageManager::instance;
    const Cat3Manager* account = pm ? pm->cat3Manager.Get() : nullptr;
    return account && account->tpConnected;
}

void ClearChildren(Engine& engine, Node& parent) {
    for (const auto& child : parent.Children()) {
        child->SetActive(false);
        engine.Destroy(child.get());
    }
}

std::string WorkoutName(const APIDef::WorkoutInfo& w) {
    return w.name ? *w.name : std::string("Workout");
}

}  // namespace

void Cat9Manager::OpenCatHome() {
    if (PageManager* pm = PageManager::instance) pm->JumpToPage("9", "0");
}

void Cat9Manager::GetUpcomingWorkouts() {
    view = 1;
    if (auto* gateway = MobileGateway::instance) gateway->SendNav("workout_upcoming", "");
    auto list = upcomingList.lock();
    const bool linked = TrainingPeaksLinked();
    if (auto panel = notSyncedPanel.lock()) panel->SetActive(!linked);
    if (list) {
        ClearChildren(GetEngine(), *list);
        list->SetActive(linked);
    }
    if (!linked) return;
    Ref<Cat9Manager> self(this);
    DataRetriever::GetTPWorkouts(
        [self](DataRetriever::Workouts workouts) {
            Cat9Manager* me = self.Get();
            auto rows = me ? me->upcomingList.lock() : nullptr;
            if (!rows) return;
            int n = 0;
            for (const auto& w : workouts)
                if (w) ui::MakeListRow(*rows, "Workout" + std::to_string(n++), WorkoutName(*w), "");
        },
        [] { Log::Warning("Cat9Manager: the planned workouts did not load"); });
}

void Cat9Manager::GetFeaturedWorkouts() {
    auto content = featuredContent.lock();
    if (!content) return;
    ClearChildren(GetEngine(), *content);
    Ref<Cat9Manager> self(this);
    DataRetriever::GetTPWorkouts(
        [self](DataRetriever::Workouts workouts) {
            Cat9Manager* me = self.Get();
            auto tiles = me ? me->featuredContent.lock() : nullptr;
            if (!tiles) return;
            int n = 0;
            for (const auto& w : workouts) {
                if (!w) continue;
                NodePtr tile = ui::Card(*tiles, "Tile" + std::to_string(n++), {0, 0.5f}, {0, 0},
                                        {kTileWidth, kTileHeight}, theme::kSurface);
                NodePtr name = ui::Anchored(*tile, "Name", {0.5f, 0.5f}, {0, 0},
                                            {kTileWidth - 2 * theme::kPadding, 100});
                ui::Label(*name, WorkoutName(*w), theme::kHeadingText);
            }
            if (SnapPageDots* dots = me->featuredDots.Get()) dots->SetPageNum(n);
        },
        [] { Log::Warning("Cat9Manager: the featured workouts did not load"); });
}

}  // namespace nolvi
