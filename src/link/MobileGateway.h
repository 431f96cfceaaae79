#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "link/CommandRequest.h"
#include "link/CoreCommunicator.h"
#include "platform/Event.h"
#include "platform/Routine.h"
#include "platform/SingleInstance.h"

namespace nolvi {

// The command channel to the Screen App through the cloud gateway; one for the app's lifetime.
// It finds the gateway through the web API, keeps a websocket to it registered for the
// logged-in rider, routes what the Screen App reports and queues the phone's commands.
class MobileGateway : public CoreCommunicator::WEBSOCKETBase,
                      public SingleInstance<MobileGateway, SecondCopy::DestroyComponent> {
public:
    struct ServerResponses {
        using ClientStatus = CoreCommunicator::CoreRequest<CommandRequest::PayloadClientStatus>;
        using AntSensor = CoreCommunicator::CoreRequest<CommandRequest::PayloadAntSensor>;
        using CommandResult =
            CoreCommunicator::CoreRequest<CommandRequest::PayloadMobileCommandReceived>;
    };
    struct ServerRequests {
        struct CameraChangeBody {
            std::int32_t camera_type = -1;
            NOLVI_RECORD(CameraChangeBody, camera_type);
        };
        struct WorkoutUpdateBody {
            Json workoutInfo;  // the workout record; null when missing
            NOLVI_RECORD(WorkoutUpdateBody, workoutInfo);
        };
        struct WorkoutPowerUpdateBody {
            std::vector<CommandRequest::GraphPoint> graphPoints;
            NOLVI_RECORD(WorkoutPowerUpdateBody, graphPoints);
        };
        struct NewFTPBody {
            std::int32_t ftp = 0;
            NOLVI_RECORD(NewFTPBody, ftp);
        };
        using CameraChange = CoreCommunicator::CoreRequest<CameraChangeBody>;
        using PayloadWorkoutUpdate = CoreCommunicator::CoreRequest<WorkoutUpdateBody>;
        using PayloadWorkoutPowerUpdate = CoreCommunicator::CoreRequest<WorkoutPowerUpdateBody>;
        using PayloadNewFTP = CoreCommunicator::CoreRequest<NewFTPBody>;
    };

    // The reply of "gateway".
    struct GatewayInfoResponse {
        struct GatewayInfo {
            std::string ip;
            std::int32_t tcp_port = 0;
            std::int32_t ws_port = 0;
            NOLVI_RECORD(GatewayInfo, ip, tcp_port, ws_port);
        };
        std::int32_t status = 0;
        std::string message;
        std::int64_t timestamp = 0;
        GatewayInfo data;
        NOLVI_RECORD(GatewayInfoResponse, status, message, timestamp, data);
    };

    // Raised on the main thread, in order of subscription; handlers may be added and removed
    // from any thread.
    static inline ConcurrentEvent<const ServerResponses::ClientStatus&>
        OnReceveicedClientStatusEvent;
    static inline ConcurrentEvent<const ServerResponses::AntSensor&> OnReceveicedAntSensor;
    static inline ConcurrentEvent<const ServerResponses::CommandResult&> OnCommandResult;

    static constexpr int checkConnectionInterval = 2;  // s; the first check 5 s later

    bool onInit = false;  // an address lookup is running
    // The gateway socket of the last successful lookup.
    std::string ip;
    int port = 0;
    bool recoOnNet = false;  // reachability was lost since the last frame that had it
    // App time of the last focus change (read by the ping timer).
    std::atomic<double> focusTime{-1e9};

    // A ride start or end waits for the Screen App to leave its menu.
    bool isLoading = false;
    RoutineHandle waitCoroutine;  // empty handle: none
    // The last navigation frame queued (fly-overs aside) and its command.
    std::optional<std::string> latestNavPacket;
    std::string latestNavCommand;
    // Nothing fills it yet; the Screen App would be sent it again on request.
    std::shared_ptr<APIDef::SummaryRideInfo> lastSummarySent;

    // Starts (or restarts) the channel for the logged-in user: lookup, connect, register.
    void Init();
    // Closes the link and cancels the socket check until the next lookup.
    void StopGateWay();
    // Queues gateway_unregister while a user is logged in.
    void SendUnRegister();

    // A timed task: waits `time` seconds of app time, then runs `action` once; the caller
    // starts it on a component of its own, with which it ends.
    static Routine WaitAndDo(float time, std::function<void()> action);
    // The same, owned by the gateway.
    static void WaitAndDoCo(float time, std::function<void()> action);

    // Ride.
    void StartRide(const std::string& roadUUID, int section, bool reversed,
                   const std::string& rideWith, bool spectate, const std::string& workoutId);
    void EndRide(const std::string& roadUUID, int section, bool reversed,
                 const std::string& rideWith);
    void SendStartRideWorkout(const Json& workoutInfo,
                              const std::vector<CommandRequest::GraphPoint>& points);
    void SendEndRideWorkout(const Json& workoutInfo,
                            const std::vector<CommandRequest::GraphPoint>& points);
    void StopWaitCO();

    // Navigation: only while a Screen App is connected.
    void SendNav(const std::string& command, const std::string& param);

    // Display and settings.
    void SendCameraChange(int camId);
    void SendGuiElementVisibility(int elem, bool visible);
    void SendNameTagSetting(int value);
    void SendUnitSetting(int value);
    void SetQuality(int level);
    void SetFeedbackIntensity(int percentage);
    void RefreshEquippedGear();
    void SendToggleGui(bool visible);
    void SendGuiVisibility(bool visible);
    void SendBackToMenu();
    void RequestClientStatus();
    void ForceAbortCurrentSession();

    // Workout, ERG and FTP.
    void WorkoutChangeERGMode(bool isEnabled);
    void SendChangeIntervalsTargets(bool increase);
    void SendWorkoutSkipCurrentInterval();
    void GraphFTPChange(float val);
    void FTPChange(float val);

    // Sensors.
    void UseMobilePower();
    void UseMobileCadence();
    void UseMobileHR();
    void UseMobileTrainer();
    void RemoveMobilePower();
    void RemoveMobileCadence();
    void RemoveMobileHR();
    void RemoveMobileTrainer();
    void RemoveScreenPower();
    void RemoveScreenCadence();
    void RemoveScreenHR();
    void RemoveScreenTrainer();
    void UseScreenPowerSensor(const std::string& name);
    void UseScreenCadenceSensor(const std::string& name);
    void UseScreenHRSensor(const std::string& name);
    void UseScreenTrainerSensor(const std::string& name);
    void RequestLocalSensorScan(const std::string& type);

    // Control and support.
    void SendConnect(const std::string& id);
    void SendDisconnect(const std::string& id);
    void SendControlPing(const std::string& id);
    void SendConsoleCom(const std::string& command);
    void SendFeedback(const std::string& msg);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void HandleResponsePacket(const std::string& requestType,
                              const std::string& receivedJson) override;
    void HandleRequestPacket(const std::string& requestType,
                             const std::string& receivedJson) override;
    std::string LinkName() const override { return "MobileGateway"; }
    double FocusTime() const override { return focusTime.load(); }

private:
    Routine LookUpAddress();
    Routine WaitForLoading(std::string roadUUID, int section, bool reversed, std::string rideWith,
                           bool spectate, std::string workoutId, bool isStart);
    void ArmSocketCheck();
    void CheckSocket();
    void KeepAlive();
    void OnFocusChanged(bool focused);
    void WatchReachability();
    // Queues a frame; an empty one (no user for it) is dropped.
    void Queue(std::string frame);

    bool hadReachability_ = true;
    Event<bool>::Token focusToken_ = 0;
};

}  // namespace nolvi
