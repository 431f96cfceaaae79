#pragma once

#include "sim/Fault.h"
#include "sim/GatewaySim.h"
#include "sim/RoadServerSim.h"
#include "sim/TrafficLog.h"
#include "sim/UdpEndpoint.h"
#include "sim/VirtualRadio.h"
#include "sim/WebApi.h"
#include "sim/WsEndpoint.h"

#include <QString>

#include <memory>
#include <optional>

namespace nolvi::sim {

// The platform's servers as one local peer: web API, cloud gateway and road server (websocket
// and UDP), all on 127.0.0.1. Create it on the Qt main thread; it runs on that thread's event
// loop, in the app's process, in a test's or in the nolvi-sim binary.
class Simulator {
public:
    // 0: let the system choose a free port.
    struct Options {
        quint16 httpPort = 0;
        quint16 gatewayPort = 0;
        quint16 roadWsPort = 0;
        quint16 roadUdpPort = 0;
        bool echo = false;          // print a line for everything received
        bool radioRealTime = true;  // start() also runs the radio's clock by the wall clock
        // The Screen App reports to every account from the start, no PIN typed (the fixture of
        // tests that do not pair); else it starts unpaired and shows its PIN.
        bool pairedStart = false;
    };

    Simulator();
    explicit Simulator(Options options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens every endpoint; false with the reason in `error` when one cannot listen.
    bool start(QString* error = nullptr);
    // The servers restart: the gateway and the road server drop their clients and come back on
    // new ports (the web API names the new ones); with `loseSessions` every token fails.
    bool restartServers(bool loseSessions, QString* error = nullptr);

    quint16 httpPort() const { return web_.port(); }
    quint16 gatewayPort() const { return gateway_.port(); }
    quint16 roadWsPort() const { return roadWs_.port(); }
    quint16 roadUdpPort() const { return roadUdp_.port(); }
    QString baseUrl() const { return web_.baseUrl(); }
    QString serversUrl() const { return web_.baseUrl() + QStringLiteral("servers.json"); }

    WebApi& web() { return web_; }
    WsEndpoint& gateway() { return gateway_; }
    // The gateway's behaviour and the Screen App behind it (records and test hooks).
    GatewaySim& gatewaySim() { return gatewaySim_; }
    GatewaySim& screenApp() { return gatewaySim_; }
    WsEndpoint& roadWs() { return roadWs_; }
    UdpEndpoint& roadUdp() { return roadUdp_; }
    // The road server behind both road endpoints (records and test hooks).
    RoadServerSim& roadServer() { return roadServer_; }
    // The virtual BLE radio, for the app's plug-in to use; it starts with the demo's sensors.
    std::shared_ptr<VirtualRadio> radio() { return radio_; }
    TrafficLog& log() { return log_; }
    const TrafficLog& log() const { return log_; }

    // Shortcuts for tests.
    void setFault(const QString& path, Fault fault) { web_.setFault(path, fault); }
    void clearFaults() { web_.clearFaults(); }
    void setServerStatus(int status, int interval = 0) { web_.setServerStatus(status, interval); }
    QList<TrafficLog::Entry> requests(const QString& path) const { return log_.requests(path); }
    std::optional<TrafficLog::Entry> lastRequest(const QString& path) const {
        return log_.lastRequest(path);
    }

private:
    Options options_;
    TrafficLog log_;  // first: the endpoints write to it until they are gone
    // The road's UDP endpoint logs here, unread: its text pings carry a token, so the road
    // server writes each datagram into `log_` itself, the token masked.
    TrafficLog roadUdpUnmasked_;
    WebApi web_;
    WsEndpoint gateway_;
    WsEndpoint roadWs_;
    UdpEndpoint roadUdp_;
    std::shared_ptr<VirtualRadio> radio_ = std::make_shared<VirtualRadio>(log_);
    RealTimeRadio radioClock_{radio_};
    GatewaySim gatewaySim_{gateway_, web_};  // after the endpoint and web API it uses
    RoadServerSim roadServer_{roadWs_, roadUdp_, web_, gatewaySim_, log_, &roadUdpUnmasked_};
};

}  // namespace nolvi::sim
