#pragma once

namespace nolvi {

// The Screen App's cameras, as camera_change carries them in both directions.
struct CameraManager {
    enum class CameraType : int {
        FirstPerson = 0,
        ThirdPerson = 1,
        Orbit = 2,
        TVMotorbike = 3,
        DroneFollow = 4,
        VR = 5,
        RaceReplay = 6,
        AutoSwitch = 7,
        Ranking = 8,
    };
};

}  // namespace nolvi
