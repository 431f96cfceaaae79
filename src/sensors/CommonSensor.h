#pragma once

#include <string>

namespace nolvi {

// The base of every sensor implementer: the time of its last data and the silence rule.
// Times are the frame clock's seconds since start-up (virtual in tests).
class CommonSensor {
public:
    float lastDataTimeStamp = 0;
    static constexpr float timeOut = 10;

    // The data just arrived (or the registry restarts the wait).
    void ResetTimeOuT();
    // More than timeOut seconds (strictly) since the last data.
    bool IsTimedOut() const;

    // For operations a driver does not support: logs "<name>: <operation> is not implemented".
    static void NotImplemented(const std::string& sensorName, const std::string& operation);

    static float Now();
};

}  // namespace nolvi
