#pragma once

#include <memory>
#include <string>

#include "link/MobileGateway.h"

namespace nolvi {

// One Screen App that has reported to the phone, with its latest status.
struct ScreenApp : std::enable_shared_from_this<ScreenApp> {
    enum class ScreenAppPlatform : int { windows = 0, macos = 1, ipad = 2, appleTv = 3 };
    enum class ScreenSettingsLevel : int { Ultra = 0, Medium = 1, Low = 2 };

    // Replaced whole by each report, never changed in place (the UDP receive thread reads it).
    std::shared_ptr<const MobileGateway::ServerResponses::ClientStatus> latestStatus;
    std::string uniqueID;  // screen_id: the registry's key
    std::string name;      // screen_name
    float memory = 0;      // MB, from the first status
    // Steady seconds when the last status arrived (a change of the device's clock or time
    // zone does not move it).
    double latestUpdateTimeStamp = 0;
    bool connected = false;
    ScreenAppPlatform plaform = ScreenAppPlatform::windows;

    // More than 15 s since the last status.
    bool isTimedOut() const;
    // The connect handshake: control_connect now, the acknowledgement later. The registry
    // hands each control_connect acknowledgement to the Screen App it answers.
    void Connect();
    void ConnectSuccess(const MobileGateway::ServerResponses::CommandResult& commandResult);
    void Disconnect();

    // The steady clock of the running app, in seconds (0 without an engine).
    static double Now();
    static constexpr double kTimeOutSeconds = 15;
};

}  // namespace nolvi
