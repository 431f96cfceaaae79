/*
 * Gives drivers their silence clock, two shared log messages and the default set of outside calls.
 * A driver stamps the time when data arrives and later compares that stamp with the engine clock.
 * Each new driver copies the default link, through which it reaches the gateway, the riding page
 * and the plug-in.
 */
#include "sensors/CommonSensor.h"

#include <cstdio>

#include "app/PageManager.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "ride/CatXRiding.h"
#include "sensors/BluetoothLEHardwareInterface.h"

namespace nolvi {

float CommonSensor::Now() {
    Engine* engine = Engine::Current();
    // Without an engine the time reads 0.
    return engine ? static_cast<float>(engine->GetClock().Time()) : 0.f;
}

void CommonSensor::ResetTimeOuT() {
    lastDataTimeStamp = Now();
}

bool CommonSensor::IsTimedOut() const {
    // With data at 20 s, 30 s is still in time and anything later is timed out.
    return Now() - lastDataTimeStamp > timeOut;
}

void CommonSensor::NotImplemented(const std::string& sensorName, const std::string& operation) {
    Log::Error(sensorName + ": " + operation + " is not implemented");
}

void CommonSensor::CutShort(const std::string& sensorName, SensorBytes bytes) {
    std::string hex;
    // Two hex digits and the terminator fit; bytes 0A FF print as 0AFF.
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        hex += buf;
    }
    Log::Warning(sensorName + ": value " + hex + " is cut short; the rest is dropped");
}

SensorLink& SensorLink::Default() {
    // Built once, on the first call. Changing it later affects new drivers only, as existing ones
    // hold their own copy.
    static SensorLink link = [] {
        SensorLink l;
        l.removeMobileCadence = [] {
            // The instance is looked up at each call, so the link may be built before the gateway
            // exists.
            if (MobileGateway::instance) MobileGateway::instance->RemoveMobileCadence();
        };
        l.consoleCommand = [](const std::string& command) {
            if (MobileGateway::instance) MobileGateway::instance->SendConsoleCom(command);
        };
        l.cameraButton = [](int camera) {
            if (PageManager* pages = PageManager::instance)
                if (CatXRiding* riding = pages->CatXRiding.Get()) riding->ClickCameraButton(camera);
        };
        l.wave = [] {
            if (PageManager* pages = PageManager::instance)
                if (CatXRiding* riding = pages->CatXRiding.Get()) riding->Wave();
        };
        l.unsubscribe = [](const std::string& address, const std::string& service,
                           const std::string& characteristic) {
            BluetoothLEHardwareInterface::UnSubscribeCharacteristic(address, service,
                                                                   characteristic, nullptr);
        };
        l.subscribe = &BluetoothLEHardwareInterface::SubscribeCharacteristicWithDeviceAddress;
        l.read = &BluetoothLEHardwareInterface::ReadCharacteristic;
        l.log = &BluetoothLEHardwareInterface::Log;
        return l;
    }();
    return link;
}

}  // namespace nolvi
