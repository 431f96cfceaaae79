#pragma once

#include <memory>

#include "platform/Component.h"
#include "sensors/FtmsTrainer.h"

namespace nolvi {

// A self-test of the trainer driver: on creation it feeds one recorded indoor bike data value
// to a fresh FtmsTrainer. It has no fields and does nothing per frame.
class TestSensors : public Component {
public:
    // The recorded value: flags 0x0854, 22.83 km/h, 67 rpm, 1261 m, 105 W, 2223 s.
    static const std::vector<std::uint8_t>& RecordedPacket();

    // Returns the driver it fed, for a look at what it read.
    static std::shared_ptr<FtmsTrainer> TestFTMS_Read(SensorBytes bytes);

protected:
    void Awake() override;
};

}  // namespace nolvi
