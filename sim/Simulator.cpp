/*
 * Opens the server endpoints, then tells the web API which ports the gateway and road server got,
 * so that clients asking it can find them. Listening has to come first, since a requested port of
 * 0 becomes a real one only then.
 */
#include "sim/Simulator.h"

namespace nolvi::sim {

Simulator::Simulator() : Simulator(Options{}) {}

Simulator::Simulator(Options options)
    : options_(options),
      web_(log_),
      gateway_(QStringLiteral("gateway"), log_),
      roadWs_(QStringLiteral("road-ws"), log_),
      roadUdp_(QStringLiteral("road-udp"), roadUdpUnmasked_) {
    log_.setEcho(options_.echo);
    for (auto& p : VirtualRadio::DemoPeripherals()) radio_->AddPeripheral(std::move(p));
    gatewaySim_.setPairedStart(options_.pairedStart);
}

Simulator::~Simulator() = default;

bool Simulator::start(QString* error) {
    // The chain stops at the first endpoint that fails; those opened before it are not closed
    // here.
    if (!(web_.listen(options_.httpPort, error) && gateway_.listen(options_.gatewayPort, error) &&
          roadWs_.listen(options_.roadWsPort, error) &&
          roadUdp_.listen(options_.roadUdpPort, error)))
        return false;
    // The gateway here is one websocket endpoint: both ports the web API names lead to it.
    web_.setGatewayAddress(QStringLiteral("127.0.0.1"), gateway_.port(), gateway_.port());
    web_.setRoadServerAddress(QStringLiteral("127.0.0.1"), roadWs_.port(), roadUdp_.port());
    if (options_.radioRealTime) radioClock_.start();
    return true;
}

bool Simulator::restartServers(bool loseSessions, QString* error) {
    if (loseSessions) web_.endSessions();
    // The web API is not reopened, so clients can ask at the same address for the new ports.
    if (!(gateway_.relisten(error) && roadWs_.relisten(error) && roadUdp_.relisten(error)))
        return false;
    web_.setGatewayAddress(QStringLiteral("127.0.0.1"), gateway_.port(), gateway_.port());
    web_.setRoadServerAddress(QStringLiteral("127.0.0.1"), roadWs_.port(), roadUdp_.port());
    return true;
}

}  // namespace nolvi::sim
