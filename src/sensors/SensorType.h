#pragma once

namespace nolvi {

// The role a driver plays. Drivers report trainer, power, hr or cadence; speedcadence matters
// when a cadence source is replaced.
enum class SensorType : int {
    trainer = 0,
    power = 1,
    speed = 2,
    hr = 3,
    cadence = 4,
    speedcadence = 5,
    remote = 6,
};

}  // namespace nolvi
