#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "sensors/ISensor.h"

namespace nolvi {

// One row of the sensor list: one (device address, service) with its driver and its
// connection state. Screen App rows and test rows have no address and no service.
class SensorMenuItem : public Cloneable<SensorMenuItem> {
public:
    enum class State : int {
        disconnected = 0,
        disconnecting = 1,
        connecting = 2,
        connected = 3,
        connectedAsOther = 4,
    };

    // The driver a (service, advertised name) gets. One ordered table: the first row whose
    // service matches and whose name fragment the lower-cased name contains wins, so more
    // specific names come first.
    struct DriverChoice {
        std::string typeLabel;
        // Null: the protocol has no driver in this build, and no row is offered for it.
        std::function<std::shared_ptr<ISensor>()> make;
    };
    static DriverChoice ChooseDriver(const std::string& service, const std::string& name);

    std::string ble_Address;
    std::string ble_Name;
    std::string ble_rssi;
    std::string service;
    std::vector<std::string> services;
    std::shared_ptr<ISensor> sensor;
    State state = State::disconnected;
    bool screenSensor = false;
    std::string screenSensorType;
    bool isFake = false;
    bool simulatedPower = false;
    bool hidden = false;
    int connectRetryCounter = 0;
    bool subscribedToIndicate = false;
    // The texts the row shows (also put on its labels when the row has them).
    std::string typeLabel;
    std::string connectionStatus;
    std::string dataText;
    std::string troubleText;

    void SetInfo(const std::string& address, const std::string& name, const std::string& rssi,
                 const std::string& serviceUUID);
    void Hide();
    void Connect();
    // The row's tap.
    void TouchConnect();
    void Disconnect(bool timeOut);
    void CancelConnect();
    void SetState(State newState);
    // Roles and remembered keys for the driver's service, then the notification subscription.
    void Subscribe();
    void Subscribe(const std::string& adress);
    void SubScribeToIndicate();
    // The service whose characteristic the driver's notifications come from: subscribing and
    // unsubscribing must name the same one.
    static std::string NotifyService(const ISensor& driver);
    static bool UuidMatch(const std::string& a, const std::string& b);
    // The remembered key of a test or Screen App row of that type.
    static const char* PrefKeyOf(SensorType type);
    static std::string TypeName(SensorType type);

    // Shows or hides the row's node.
    void SetVisible(bool visible);
    bool Visible() const;
    // The row's colour: selected while connecting or connected.
    void SetSelected(bool selected);
    bool selected() const { return selected_; }
    // A phone sensor: neither a Screen App nor a test row.
    bool IsBle() const { return !screenSensor && !isFake; }

    // Tells apart the connect sequences of one row: only the latest one may end the connect.
    int connectAttempt = 0;

private:
    void ShowText(const char* child, const std::string& text);
    void ShowNode(const char* child, bool shown);
    // The status text in its state's style, and the row's connect or disconnect button: what a
    // tap on the row would do now, disabled while a tap would do nothing.
    void ShowConnection();
    void OnValue(SensorBytes bytes);

    bool selected_ = false;
};

}  // namespace nolvi
