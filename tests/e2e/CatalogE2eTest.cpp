// The typed fetches and the node loader against the simulator over real HTTP: the running
// roads name the simulator's road server, a road's segments and its node file arrive, a node
// file that is no JSON is neither listed nor cached, and the events and workouts lists come in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/PageManager.h"
#include "backend/DataRetriever.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "backend/WebCache.h"
#include "backend/WebNodes.h"
#include "backend/records/EventRecords.h"
#include "backend/records/RoadRecords.h"
#include "backend/records/WorkoutRecords.h"
#include "e2e/E2eHarness.h"
#include "platform/qt/QtDataFolder.h"
#include "roads_events/Cat5Manager.h"
#include "sim/Simulator.h"
#include "sim/WebApi.h"

namespace nolvi::e2e {
namespace {

using Roads = DataRetriever::Roads;

DataRetriever::RoadPtr Named(const Roads& roads, const std::string& name) {
    for (const auto& road : roads)
        if (road && road->name == name) return road;
    return nullptr;
}

TEST(CatalogE2eTest, RoadsEventsWorkoutsAndNodeFilesComeFromTheServer) {
    E2eHarness h;
    ASSERT_NO_FATAL_FAILURE(h.LogIn());

    std::optional<Roads> roads;
    DataRetriever::GetAllRoads([&](Roads r) { roads = std::move(r); }, [] {});
    ASSERT_TRUE(h.RunUntil([&] { return roads.has_value(); }));
    ASSERT_GE(roads->size(), 3u);
    for (const auto& road : *roads) {
        SCOPED_TRACE(road->name);
        EXPECT_EQ(road->ip, "127.0.0.1");
        EXPECT_EQ(road->tcpPort, std::to_string(h.Sim().roadWsPort()));
        EXPECT_EQ(road->udpPort, std::to_string(h.Sim().roadUdpPort()));
        EXPECT_FALSE(road->nodes_url.empty());
    }
    const auto loop = Named(*roads, "harbour-loop");
    const auto broken = Named(*roads, "quarry-sprint");
    ASSERT_TRUE(loop && broken);

    std::optional<DataRetriever::Segments> segments;
    DataRetriever::GetSegments(loop, nullptr, nullptr,
                               [&](DataRetriever::Segments s) { segments = std::move(s); });
    ASSERT_TRUE(h.RunUntil([&] { return segments.has_value(); }));
    EXPECT_FALSE(segments->empty());

    // Both node files through the roads page's loader: the good one is listed and cached, the
    // one that is no JSON neither.
    Cat5Manager& roadsPage = *PageManager::instance->cat5Manager.Get();
    roadsPage.webNodes->LoadNodes(broken->nodes_url, broken->nodes_version);
    roadsPage.webNodes->LoadNodes(loop->nodes_url, loop->nodes_version);
    ASSERT_TRUE(h.RunUntil([&] { return roadsPage.nodesDic->Contains(loop->nodes_url); }, 15));
    const auto nodes = roadsPage.nodesDic->Get(loop->nodes_url);
    ASSERT_TRUE(nodes);
    EXPECT_GT(nodes->size(), 1000u);
    EXPECT_GT(nodes->back().endDistance, 5000);
    h.RunFor(0.5);
    EXPECT_FALSE(roadsPage.nodesDic->Contains(broken->nodes_url));
    const auto reg = ReadCacheRegister(h.Platform().GetDataFolder().Root() / "webNodeReg").list;
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].url, loop->nodes_url);

    std::shared_ptr<APIDef::EventData> events;
    DataRetriever::GetAllEvents([&](std::shared_ptr<APIDef::EventData> e) { events = e; }, [] {});
    std::shared_ptr<APIDef::WorkoutPlansLists> workouts;
    DataRetriever::GetAllWorkouts(
        [&](std::shared_ptr<APIDef::WorkoutPlansLists> w) { workouts = w; }, [] {});
    std::optional<DataRetriever::Workouts> calendar;
    DataRetriever::GetTPWorkouts([&](DataRetriever::Workouts w) { calendar = std::move(w); },
                                 [] {});
    ASSERT_TRUE(h.RunUntil([&] { return events && workouts && calendar; }));
    EXPECT_FALSE(events->upcoming.empty());
    EXPECT_FALSE(workouts->library.empty());
    EXPECT_FALSE(calendar->empty());
}

}  // namespace
}  // namespace nolvi::e2e
