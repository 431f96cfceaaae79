#pragma once

#include <memory>
#include <optional>

#include "backend/APIManager.h"
#include "platform/Component.h"
#include "platform/SingleInstance.h"

namespace nolvi {

// A Screen App the phone is paired with. The registry fills it from the Screen Apps' status
// reports.
struct ScreenApp;

// The Screen App registry: which Screen App the phone is connected to and its status in the
// side panel; ends the session when the web API refuses it.
class ScreenManager : public Component, public SingleInstance<ScreenManager> {
public:
    // None until a Screen App is paired.
    std::shared_ptr<ScreenApp> connectedScreenApp;
    // The rider's short id in the connected Screen App's latest status; none without one (the
    // pairing's status reports fill it).
    std::optional<int> latestShortId;

    // Logged in only: the side panel's Screen App status from the connected Screen App.
    void CheckScreenApp();
    // The handler of a 401 reply of the web API.
    void OnUnauthorized();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    APIManager::UnauthorizedEvent::Token unauthorizedToken_ = 0;
};

}  // namespace nolvi
