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

namespace nolvi {
namespace {

class Driver : public SensorBase<IPower, Icadence, IHr> {
public:
    std::string name() const override { return "Bench driver"; }
    SensorType sensorType() const override { return SensorType::power; }
    std::string ServiceUUID() const override { return "00001818-0000-1000-8000-00805F9B34FB"; }
    std::string SubscribeCharacteristic() const override { return ""; }
    std::optional<std::string> WriteCharacteristic() const override { return std::nullopt; }
    void Read(SensorBytes) override {}
    void Indicate(SensorBytes) override {}
    void Write(SensorBytes) override {}
    void Reset() override {}
    int power() const override { return 250; }
    int cadence() const override { return 90; }
    bool cadenceIsInvalid() const override { return false; }
    int hr() const override { return 140; }
};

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
                r->sensor = std::make_shared<Driver>();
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

class FrameShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> seconds;  // in the runs' time unit (ns)
};

}  // namespace
}  // namespace nolvi

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    nolvi::FrameShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (auto it = reporter.seconds.find("BM_RelayTick"); it != reporter.seconds.end())
        std::printf("relay tick: %.0f ns = %.4f%% of a 8.33 ms frame\n", it->second,
                    it->second / (1e9 / 120) * 100);
    benchmark::Shutdown();
    return 0;
}
