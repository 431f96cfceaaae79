#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Routine.h"
#include "platform/SingleInstance.h"

namespace nolvi {

// The command channel to the Screen App through the cloud gateway; one for the app's lifetime.
class MobileGateway : public Component,
                      public SingleInstance<MobileGateway, SecondCopy::DestroyComponent> {
public:
    // Frames the link would send, handed over whole (JSON text and separator). No Screen App
    // can be connected yet, so nothing leaves the phone; this lets tests see what the app asks
    // of the Screen App without faking a link.
    std::function<void(const std::string& frame)> sendSeam;

    // A ride start waits for the Screen App while this is set.
    bool isLoading = false;
    // The cloud gateway the app is registered with.
    std::string ip;
    int port = 0;
    // A gateway initialisation is under way.
    bool onInit = false;
    // Frames for the gateway itself, in order; the gateway websocket sends them once it opens.
    std::vector<std::string> sendQueue;

    // Starts the registration of the logged-in rider: the queue holds only the register frame,
    // then the gateway's address is fetched. Nothing while an initialisation is under way.
    void Init();
    // Queues the unregister of this device; nothing without a session record.
    void SendUnRegister();
    // Marks the link disconnected; queued frames stay.
    void Disconnect();
    void StopGateWay();
    bool IsConnected() const { return connected_; }

    // Tells the connected Screen App to navigate (a nav_info frame with command and param);
    // nothing is sent while none is connected.
    void SendNav(const std::string& command, const std::string& param);
    // Queues set_remote_sensor "nocadence": the phone no longer supplies the ride's cadence.
    void RemoveMobileCadence();
    // set_remote_sensor: which values the phone supplies to the ride ("power" ... "notrainer").
    void UseMobilePower();
    void UseMobileCadence();
    void UseMobileHR();
    void UseMobileTrainer();
    void RemoveMobilePower();
    void RemoveMobileHR();
    void RemoveMobileTrainer();
    // The Screen App stops using its own sensor of that kind.
    void RemoveScreenPower();
    void RemoveScreenCadence();
    void RemoveScreenHR();
    void RemoveScreenTrainer();
    // The Screen App uses its own sensor of that name.
    void UseScreenPowerSensor(const std::string& name);
    void UseScreenCadenceSensor(const std::string& name);
    void UseScreenHRSensor(const std::string& name);
    void UseScreenTrainerSensor(const std::string& name);

    // A sensor paired to the Screen App, as its add_screen_sensor response announces it.
    struct AntSensor {
        std::string name;
        std::string type;  // "power", "trainer", "cadence" or "hr"
        int id = 0;
        bool connected = false;
    };
    // Raised for each announced sensor. Handlers remove themselves when their owner goes.
    static inline Event<const AntSensor&> OnReceveicedAntSensor;

    // A step routine for the caller to start on a component of its own: waits `time` seconds of
    // scaled time, then runs `action` once. It ends unrun with the component that runs it.
    static Routine WaitAndDo(float time, std::function<void()> action);
    // Runs `action` once, `time` seconds later, as a timed task of the gateway's object.
    static void WaitAndDoCo(float time, std::function<void()> action);

    // A command frame {type "request", request, timestamp, payload} and its separator.
    static std::string CommandFrame(const std::string& request, std::int64_t timestamp,
                                    const nlohmann::ordered_json& payload);
    // Ready frames of the logged-in user and this device, stamped now; they are handed on whole
    // (the background relay sends them itself). Empty without a user.
    static std::string CameraChangeFrame(int cameraType);
    static std::string MessageFrame(const std::string& message, int type);
    static std::string ConsoleComFrame(const std::string& command);
    // exe_console: the Screen App runs the command line on its console.
    void SendConsoleCom(const std::string& command);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Send(const std::string& frame);
    // Queues a command frame whose payload is {message}.
    void QueueRequest(const std::string& request, const std::string& message);
    Routine FetchAddress(std::string url, std::string uuid, std::string token);

    bool connected_ = false;
};

}  // namespace nolvi
