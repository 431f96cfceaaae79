// The vendor trainers on outside bytes: the power measurement, the indications, the bike's
// buttons and gears, and commands made from the same bytes. No platform and no link: every
// read must stay inside the value and every command field inside its bits.
#include <cstdint>
#include <cstring>
#include <span>

#include "sensors/EliteTrainer.h"
#include "sensors/WahooTrainer.h"

using namespace nolvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SensorBytes value(data, size);

    WahooTrainer wahoo;
    wahoo.link = {};
    wahoo.isKickrBike = true;
    wahoo.Read(value);
    wahoo.Indicate(value);
    wahoo.ReadKickrBike(value);
    wahoo.ReadKickrStatusBike(value);
    wahoo.ReadKickrStatusBike(value);

    EliteTrainer elite;
    elite.link = {};
    elite.Read(value);
    elite.Indicate(value);

    // The bytes as a grade and a target: every float (NaN and infinities too) and every int.
    if (size >= 8) {
        float slope;
        int target;
        std::memcpy(&slope, data, sizeof slope);
        std::memcpy(&target, data + 4, sizeof target);
        WahooTrainer::GradeCommand(slope);
        WahooTrainer::SimulationCommand(slope);
        WahooTrainer::TargetPowerCommand(target);
        EliteTrainer::RiderInfoCommand(slope, -slope);
        EliteTrainer::SimulationCommand(slope);
        EliteTrainer::TargetPowerCommand(target);
        // Through the drivers' gates as well, with nothing to write to.
        wahoo.writeReady(true);
        elite.writeReady(true);
        for (int i = 0; i < 5; ++i) {
            wahoo.SetTrainerSlope(slope);
            elite.SetTrainerSlope(slope);
        }
        wahoo.SetTargetPower(target);
        elite.SetTargetPower(target);
        wahoo.Reset();
        elite.Reset();
    }
    return 0;
}
