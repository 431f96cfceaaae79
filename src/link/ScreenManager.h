#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backend/APIManager.h"
#include "link/ScreenApp.h"
#include "platform/Component.h"
#include "platform/SingleInstance.h"

namespace nolvi {

// The Screen App registry: the Screen Apps that reported through the gateway, the one the
// phone controls and how fresh its status is; it watches for a ride the phone does not follow
// and ends the session when the web API refuses it.
class ScreenManager : public Component, public SingleInstance<ScreenManager> {
public:
    std::map<std::string, std::shared_ptr<ScreenApp>> registeredScreenApps;
    std::shared_ptr<ScreenApp> connectedScreenApp;  // none until a connect is acknowledged
    int errorNr = 0;     // statuses in a row in which the Screen App rides and the phone not
    RoutineHandle wait;  // the ride-mismatch recovery while it runs

    // The rider's short id in the connected Screen App's latest status; none without one.
    // Written through SetLatestShortId only, which keeps the mirror below in step.
    std::optional<int> latestShortId;
    // latestShortId for the road server's receive thread, which may not touch this component:
    // -1 while there is none. Process-wide, so it outlives the registry.
    static inline std::atomic<int> latestShortIdMirror{-1};
    void SetLatestShortId(std::optional<int> shortId);

    void ReceivedClientStatus(const MobileGateway::ServerResponses::ClientStatus& clientStatus);
    // Every 2 s: control_ping and the side panel's Screen App status.
    void CheckScreenApp();
    void ClickScreenAppConnectButton(const std::shared_ptr<ScreenApp>& screenApp);
    void ClickScreenAppDisconnectButton(const std::shared_ptr<ScreenApp>& screenApp);
    void checkScreenAppQualitySettings(const std::shared_ptr<ScreenApp>& screenApp);
    void setupSettingsLevel(ScreenApp::ScreenSettingsLevel level,
                            const std::shared_ptr<ScreenApp>& screenApp);
    // The handler of a 401 reply of the web API.
    void OnUnauthorized();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct ScreenApp;
    void Register(const MobileGateway::ServerResponses::ClientStatus& clientStatus);
    Routine Recovery();
    // Second half of the ride-mismatch recovery: its state back to idle.
    void EndRecovery();
    // A control_connect was queued for this Screen App; its acknowledgement comes later.
    void AwaitConnectAck(std::shared_ptr<ScreenApp> screenApp);
    void OnCommandResult(const MobileGateway::ServerResponses::CommandResult& commandResult);

    APIManager::UnauthorizedEvent::Token unauthorizedToken_ = 0;
    ConcurrentEvent<const MobileGateway::ServerResponses::ClientStatus&>::Token statusToken_ = 0;
    ConcurrentEvent<const MobileGateway::ServerResponses::CommandResult&>::Token ackToken_ = 0;
    // Screen Apps whose control_connect awaits its acknowledgement, oldest first. The
    // acknowledgement names only the command, and the gateway answers frames in the order
    // they were sent, so each control_connect acknowledgement belongs to the oldest entry.
    // A connect unanswered for longer than a Screen App's time-out was lost (a dropped link)
    // and is skipped, so it cannot take a later Screen App's answer.
    struct PendingConnect {
        std::weak_ptr<ScreenApp> screenApp;
        double sentAt = 0;  // steady seconds
    };
    std::deque<PendingConnect> pendingConnects_;
};

}  // namespace nolvi
