#pragma once

#include <stdexcept>
#include <string>

#include "platform/Component.h"
#include "platform/SingleInstance.h"
#include "sensors/ISensor.h"

namespace nolvi {

// The sensor registry. For now it holds the utilities every driver shares.
class SensorManager : public Component, public SingleInstance<SensorManager> {
public:
    // Adds the test power sensors of super users to the registry.
    void AddSuperUserSensors();

    // A field read past the end of a value (or of a size no reader knows): the value is dropped.
    class ValueOutOfRange : public std::out_of_range {
    public:
        using std::out_of_range::out_of_range;
    };

    // "0000" + shortUUID + "-0000-1000-8000-00805F9B34FB": a 16-bit id on the Bluetooth base.
    static std::string FullUUID(const std::string& shortUUID);

    // The unsigned little-endian field of size 8, 16 or 32 bits at byte atIndex. Throws
    // ValueOutOfRange when it does not lie inside bytes.
    static double GetCharacteristicValue(SensorBytes bytes, int size, int atIndex);

    // Hands one value to a driver. A value the driver cannot parse is logged and dropped; the
    // sensor keeps its previous readings. False when it was dropped.
    static bool ReadSafely(ISensor& sensor, SensorBytes bytes);
    static bool IndicateSafely(ISensor& sensor, SensorBytes bytes);
};

}  // namespace nolvi
