// One refresh of the riding page's riders list with 100 riders on a loop road (the merge from
// the rider bookkeeping, the loop order and the list update with its shown rows refilled)
// against a copy and stable sort of the same 100 records. The ratio is printed last.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "backend/RoadNode.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "ride/UsersScroll.h"
#include "roads_events/Cat5Manager.h"
#include "support/Harness.h"

#include "BenchTimes.h"

namespace nolvi {
namespace {

constexpr int kRiders = 100;
constexpr int kNodes = 2000;
constexpr int kOwn = 50;  // the user's rider among them

// Riders 1000.. spread over the loop, half of them riding the other way round.
std::vector<CoreCommunicator::RiderData> Records() {
    std::vector<CoreCommunicator::RiderData> out(kRiders);
    for (int i = 0; i < kRiders; ++i) {
        auto& r = out[static_cast<std::size_t>(i)];
        r.id = std::to_string(1000 + i);
        r.s = (i * 37) % kNodes;
        r.l = (i % 7) * 1.5;
        r.r = i % 2 == 1;  // the own rider (even) rides forwards
        r.d = 1000.0f * static_cast<float>(i);
        r.cp = 150 + i;
    }
    return out;
}

// The app in riding mode on a loop road whose nodes are loaded, every rider named.
struct Ride {
    testing::AppHarness h{nullptr, testing::WithoutAccountStart()};
    CatXRiding& riding = *PageManager::instance->CatXRiding.Get();
    std::vector<CoreCommunicator::RiderData> records = Records();

    Ride() {
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->uuid = "u-1050";
        LoginManager::instance->loggedInUserInfo = user;
        auto road = std::make_shared<APIDef::RoadInfo>();
        road->name = "bench_loop";
        road->shape = 1;
        riding.currentRoadInfo = road;
        Cat5Manager& roads = *PageManager::instance->cat5Manager.Get();
        auto nodes = std::make_shared<std::vector<RoadNode>>(kNodes);
        for (int i = 0; i < kNodes; ++i)
            (*nodes)[static_cast<std::size_t>(i)].startDistance = 10.0 * i;
        {
            std::lock_guard guard(roads.nodesDic->lock);
            roads.nodesDic->lists[roads.getNodesUrl(*road)] = nodes;
        }
        RideManager& rides = *RideManager::instance;
        rides.riderList = records;
        rides.myLatestRiderData = records[kOwn];
        for (const auto& r : records) {
            auto info = std::make_shared<CoreCommunicator::UsersInfoPacket::UserInfo>();
            info->name = "Rider " + r.id;
            info->country = "de";
            info->userWeight = 72;
            info->uuid = r.id == records[kOwn].id ? "u-1050" : "u-" + r.id;
            riding.riderList.push_back({r.id, info, r, 0});
        }
        // The list is on screen, as in a ride.
        if (auto extras = riding.rideExtras.lock()) extras->SetActive(true);
        if (auto panel = riding.ridersPanel.lock()) panel->SetActive(true);
        h.StepFrames(2);
        Refresh();
        h.StepFrames(2);
    }
    void Refresh() {
        riding.checkCurrentRiders();
        riding.fillRideList();
    }
    bool Listed() const {
        const auto* users = riding.usersScroll.Get();
        return users && users->parameters.RidersList.size() == kRiders / 2;
    }
};

void BM_CopyAndStableSort(benchmark::State& state) {
    const auto records = Records();
    for (auto _ : state) {
        std::vector<CoreCommunicator::RiderData> copy = records;
        std::stable_sort(copy.begin(), copy.end(),
                         [](const auto& a, const auto& b) { return a.s > b.s; });
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyAndStableSort);

void BM_RidersRefresh(benchmark::State& state) {
    Ride ride;
    if (!ride.Listed()) state.SkipWithError("the riders were not listed");
    for (auto _ : state) ride.Refresh();
    if (!ride.Listed()) state.SkipWithError("the riders were not listed");
}
BENCHMARK(BM_RidersRefresh);

}  // namespace
}  // namespace nolvi

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    nolvi::TimesReporter reporter(nolvi::TimesReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.seconds;
    const auto base = t.find("BM_CopyAndStableSort"), refresh = t.find("BM_RidersRefresh");
    if (base != t.end() && refresh != t.end())
        std::printf("riders refresh / copy and stable sort of %d riders: %.2fx (target <= 20x)\n",
                    nolvi::kRiders, refresh->second / base->second);
    benchmark::Shutdown();
    return 0;
}
