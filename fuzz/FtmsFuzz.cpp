// Values of the fitness machine service: the indoor bike data, the feature and the control point
// responses see the same bytes, and the trainer driver must keep every read inside the value.
#include <cstdint>
#include <cstring>
#include <span>

#include "sensors/FtmsProfile.h"
#include "sensors/FtmsTrainer.h"

using namespace nolvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SensorBytes value(data, size);
    ftms::ParseIndoorBikeData(value);
    ftms::ParseFeature(value);
    ftms::ParseControlResponse(value);

    FtmsTrainer trainer;
    trainer.link = {};
    trainer.gotFeature = true;
    trainer.Read(value);
    trainer.Indicate(value);
    // The bytes as a grade too: every float, NaN and infinities included, stays in range.
    if (size >= 4) {
        float slope;
        std::memcpy(&slope, data, sizeof slope);
        ftms::SimulationParameters(slope);
    }
    return 0;
}
