#include "sensors/CommonSensor.h"

#include "platform/Engine.h"
#include "platform/Log.h"

namespace nolvi {

float CommonSensor::Now() {
    Engine* engine = Engine::Current();
    return engine ? static_cast<float>(engine->GetClock().Time()) : 0.f;
}

void CommonSensor::ResetTimeOuT() {
    lastDataTimeStamp = Now();
}

bool CommonSensor::IsTimedOut() const {
    return Now() - lastDataTimeStamp > timeOut;
}

void CommonSensor::NotImplemented(const std::string& sensorName, const std::string& operation) {
    Log::Error(sensorName + ": " + operation + " is not implemented");
}

}  // namespace nolvi
