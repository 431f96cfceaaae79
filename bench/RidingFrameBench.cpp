// One frame of the app during a ride against one frame of the same app before it: the riding
// page's detection and live labels, the sensor relay's ticks as they fall, and a rider-data
// datagram of 100 riders handed over and merged every frame. Printed last as the riding frame's
// share of a 120 Hz frame and its ratio to the idle frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "link/MobileUDP.h"
#include "link/ScreenManager.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "sensors/CommonSensor.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"
#include "sensors/SensorManager.h"
#include "support/Harness.h"
#include "support/TestUdp.h"

#include "BenchDriver.h"
#include "BenchTimes.h"

namespace nolvi {
namespace {

constexpr int kRiders = 100;
constexpr std::uint16_t kOwnId = 1050;  // one of the riders

void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Riders 1000.. with the user's rider among them; the timestamp is set per frame.
std::vector<std::uint8_t> Datagram() {
    std::vector<std::uint8_t> b(11 + kRiders * 58);
    b[8] = 1;
    Put(b, 9, kRiders, 2);
    for (int i = 0; i < kRiders; ++i) {
        const std::size_t at = 11 + static_cast<std::size_t>(i) * 58;
        Put(b, at, 1000 + i, 2);
        Put(b, at + 2, 40 + i, 2);                            // section
        Put(b, at + 34, 200 + i, 2);                          // power
        Put(b, at + 42, 0x3D4CCCCD, 4);                       // slope 0.05
        b[at + 32] = static_cast<std::uint8_t>(85 + i % 10);  // cadence
    }
    return b;
}

// The app logged in, its Screen App riding road-1 as rider kOwnId, and the phone's power meter
// and heart-rate strap as sources.
struct Ride {
    testing::AppHarness h{nullptr, testing::WithoutAccountStart()};
    std::shared_ptr<testing::TestUdp> server;

    Ride() {
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->uuid = "u-1";
        LoginManager::instance->loggedInUserInfo = user;
        auto app = std::make_shared<ScreenApp>();
        auto status = std::make_shared<MobileGateway::ServerResponses::ClientStatus>();
        status->payload.short_id = kOwnId;
        status->payload.riding = true;
        status->payload.scene = "road-1";
        status->payload.ride_id = "ride-1";
        app->latestStatus = status;
        app->connected = true;
        ScreenManager::instance->connectedScreenApp = app;
        ScreenManager::instance->SetLatestShortId(kOwnId);

        SensorManager& sm = *SensorManager::instance;
        const auto row = [&](const std::string& address, const std::string& tag) {
            sm.AddDevice(address, "Probe", tag);
            for (SensorMenuItem* r : sm.Rows())
                if (r->ble_Address == address) {
                    r->sensor = std::make_shared<BenchDriver>();
                    return r;
                }
            return static_cast<SensorMenuItem*>(nullptr);
        };
        sm.powerSource = row("AA:00:00:00:00:02", "power");
        sm.hrSource = row("AA:00:00:00:00:05", "hr");
    }

    // What the riding page does once it finds the road: riding mode on the joined road.
    bool Join() {
        CatXRiding& riding = *PageManager::instance->CatXRiding.Get();
        riding.latestRideId = "ride-1";
        riding.ridingModeEnabled = true;
        auto road = std::make_shared<APIDef::RoadInfo>();
        road->ip = "10.0.0.5";
        road->udpPort = "5000";
        road->tcpPort = "5001";
        road->uuid = "road-1";
        SensorManager::instance->ConnectToRoad(road);
        server = h.platform().sockets().LastUdp();
        h.StepFrames(40);  // the first pings out
        return server && SensorManager::instance->UDP.Get()->initialized();
    }
};

void BM_IdleFrame(benchmark::State& state) {
    Ride ride;
    ride.h.StepFrames(10);
    for (auto _ : state) ride.h.StepFrames(1);
}
BENCHMARK(BM_IdleFrame);

void BM_RidingFrame(benchmark::State& state) {
    Ride ride;
    if (!ride.Join()) state.SkipWithError("not joined");
    std::vector<std::uint8_t> datagram = Datagram();
    std::uint64_t timestamp = 1;
    for (auto _ : state) {
        Put(datagram, 0, ++timestamp, 8);
        ride.server->Deliver(datagram);
        ride.h.StepFrames(1);
        if (ride.server->sent().size() > 64) ride.server->ClearSent();
    }
    const auto& riders = RideManager::instance->riderList;
    if (!riders || riders->size() != kRiders || !RideManager::instance->myLatestRiderData)
        state.SkipWithError("the riders were not merged");
}
BENCHMARK(BM_RidingFrame);

}  // namespace
}  // namespace nolvi

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // CPU time: the test platform's frame also waits for its timer threads, which is wall time
    // of the harness, not work of the app.
    nolvi::TimesReporter reporter(nolvi::TimesReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.seconds;
    const auto idle = t.find("BM_IdleFrame"), riding = t.find("BM_RidingFrame");
    if (idle != t.end() && riding != t.end())
        std::printf(
            "riding frame: %.0f ns of CPU = %.3f%% of a 8.33 ms frame, %.2fx the idle frame\n",
            riding->second, riding->second / (1e9 / 120) * 100, riding->second / idle->second);
    benchmark::Shutdown();
    return 0;
}
