#include "sensors/TestSensors.h"

#include "platform/Log.h"

namespace nolvi {

const std::vector<std::uint8_t>& TestSensors::RecordedPacket() {
    static const std::vector<std::uint8_t> packet{0x54, 0x08, 0xEB, 0x08, 0x86, 0x00, 0xED,
                                                  0x04, 0x00, 0x69, 0x00, 0xAF, 0x08};
    return packet;
}

std::shared_ptr<FtmsTrainer> TestSensors::TestFTMS_Read(SensorBytes bytes) {
    auto trainer = std::make_shared<FtmsTrainer>();
    trainer->readReady(true);
    // No device stands behind the self-test: nothing to read the feature from, and the value
    // is parsed at once instead of asking the radio.
    trainer->link.read = nullptr;
    trainer->gotFeature = true;
    trainer->Read(bytes);
    Log::Info("FTMS self-test: power " + std::to_string(trainer->power()) + " W, cadence " +
              std::to_string(trainer->cadence()) + " rpm");
    return trainer;
}

void TestSensors::Awake() {
    TestFTMS_Read(RecordedPacket());
}

}  // namespace nolvi
