// The simulator's trainers take writes from the app: every protocol's decoder and the
// peripheral's write path see the same bytes, and must stay inside them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/Peripheral.h"
#include "sim/SimulatedRider.h"
#include "sim/trainers/EliteCodec.h"
#include "sim/trainers/InRideCodec.h"
#include "sim/trainers/KineticCodec.h"
#include "sim/trainers/TacxCodec.h"
#include "sim/trainers/WahooCodec.h"

using namespace nolvi::sim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    trainers::wahoo::DecodeControl(bytes);
    trainers::elite::DecodeControl(bytes);
    trainers::elite::DecodeRiderInfo(bytes);
    trainers::tacx::DecodeWrite(bytes);
    trainers::kinetic::DecodeWrite(bytes);
    trainers::kinetic::Descramble(bytes);

    // Through the peripheral too: what a decoded command does to the trainer model.
    using Kind = PeripheralConfig::Kind;
    for (Kind kind : {Kind::Wahoo, Kind::Elite, Kind::Tacx, Kind::KineticSmart}) {
        PeripheralConfig config;
        config.kind = kind;
        config.address = "C0:FF:EE:00:00:01";
        Peripheral p(config);
        for (const auto& service : p.services())
            for (const auto& c : service.characteristics)
                if (c.write) p.write(c.uuid, bytes);
        // The rider the decoded command steers, ridden a second on it.
        SimulatedRider rider;
        p.steer(rider);
        rider.step(1.0);
        p.runTo(1.0, rider);
        for (const auto& service : p.services())
            for (const auto& c : service.characteristics)
                if (c.notify) p.takeNotification(c.uuid);
    }

    // The bytes as the rider's power and cadence of an inRide packet: NaN and infinities too.
    if (size >= 2 * sizeof(double) + 1) {
        double watts;
        double cadence;
        std::memcpy(&watts, data, sizeof watts);
        std::memcpy(&cadence, data + sizeof watts, sizeof cadence);
        trainers::inride::Unit unit;
        unit.calibration = static_cast<trainers::inride::Unit::Calibration>(data[16] % 3);
        unit.coasting = data[16] & 0x80;
        trainers::inride::Scramble(trainers::inride::PlainPacket(watts, cadence, unit), data[16]);
    }
    return 0;
}
