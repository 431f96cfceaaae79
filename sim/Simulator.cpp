#include "sim/Simulator.h"

namespace nolvi::sim {

Simulator::Simulator() : Simulator(Options{}) {}

Simulator::Simulator(Options options)
    : options_(options),
      web_(log_),
      gateway_(QStringLiteral("gateway"), log_),
      roadWs_(QStringLiteral("road-ws"), log_),
      roadUdp_(QStringLiteral("road-udp"), log_) {
    log_.setEcho(options_.echo);
}

Simulator::~Simulator() = default;

bool Simulator::start(QString* error) {
    return web_.listen(options_.httpPort, error) && gateway_.listen(options_.gatewayPort, error) &&
           roadWs_.listen(options_.roadWsPort, error) &&
           roadUdp_.listen(options_.roadUdpPort, error);
}

}  // namespace nolvi::sim
