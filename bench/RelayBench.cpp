// One tick of the sensor relay with a power meter (power and cadence) and a heart-rate strap:
// the sources read, the decision tree, three packets encoded and queued, then the three frames'
// sends handed to the (test) socket. Printed last as a share of a 120 Hz frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/LoginManager.h"
#include "link/MobileUDP.h"
#include "link/ScreenManager.h"
#include "sensors/CommonSensor.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"
#include "sensors/SensorManager.h"
#include "support/Harness.h"

#include "BenchDriver.h"
#include "BenchTimes.h"

namespace nolvi {
namespace {

void BM_RelayTick(benchmark::State& state) {
    testing::AppHarness h{nullptr, testing::WithoutAccountStart()};
    auto user = std::make_shared<LoginManager::UserInfo>();
    user->uuid = "u-1";
    LoginManager::instance->loggedInUserInfo = user;
    auto app = std::make_shared<ScreenApp>();
    auto status = std::make_shared<MobileGateway::ServerResponses::ClientStatus>();
    status->payload.short_id = 321;
    app->latestStatus = status;
    app->connected = true;
    ScreenManager::instance->connectedScreenApp = app;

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
    auto road = std::make_shared<APIDef::RoadInfo>();
    road->ip = "10.0.0.5";
    road->udpPort = "5000";
    road->tcpPort = "5001";
    road->uuid = "road-1";
    sm.ConnectToRoad(road);
    MobileUDP& udp = *sm.UDP.Get();
    udp.CancelInvoke();  // the bench runs the ticks; no timer adds to the queue
    auto server = h.platform().sockets().LastUdp();
    while (!udp.PendingDatagrams().empty()) udp.RunFrame();
    if (!udp.initialized() || !sm.powerSource.Get() || !sm.hrSource.Get())
        state.SkipWithError("not joined");

    for (auto _ : state) {
        udp.SendSensorsData();
        for (int i = 0; i < 3; ++i) udp.RunFrame();
        server->ClearSent();
    }
}
BENCHMARK(BM_RelayTick);

}  // namespace
}  // namespace nolvi

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    nolvi::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (auto it = reporter.seconds.find("BM_RelayTick"); it != reporter.seconds.end())
        std::printf("relay tick: %.0f ns = %.4f%% of a 8.33 ms frame\n", it->second,
                    it->second / (1e9 / 120) * 100);
    benchmark::Shutdown();
    return 0;
}
