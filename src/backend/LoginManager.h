#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Record.h"
#include "platform/SingleInstance.h"

namespace nolvi {

// Holds the rider's session: the session record and the logged-in flag.
class LoginManager : public Component, public SingleInstance<LoginManager> {
public:
    // The logged-in rider; also the record of a rider in an event's sign-up list, hence the
    // JSON member names.
    struct UserInfo {
        std::string uuid;
        std::uint16_t shortId = 0;
        std::string token;
        std::string email;
        std::string fname;
        std::string lname;
        std::string short_name;
        int organizer = 0;
        std::string birthday;
        int newsLetter = 0;
        bool enableVerboseDebugging = false;
        bool hasStravaConnected = false;
        float userWeight = 75;  // kg
        float gearWeight = 0;   // kg
        float frontalArea = 0;
        int gender = 0;
        int type = 0;   // 2: spectator
        int units = 0;  // 0 metric, otherwise imperial
        int height = 0;
        std::string strava_connect;
        std::string strava_disconnect;
        int distance = 0;
        int climbed = 0;
        int activities = 0;
        int super_user = 0;
        int ftp = 0;  // W; 0: not set
        int race_params_access_level = -1;
        int bike_id = 0;
        int kit_id = 0;
        int helmet_id = 0;
        int glasses_id = 0;
        int is_coach = 0;
        int team = 0;
        int min_subscribers = 0;
        std::string control_min_version;

        float totalWeight() const { return userWeight + gearWeight; }
        bool isSpectator() const { return type == 2; }

        NOLVI_RECORD(UserInfo, uuid, shortId, token, email, fname, lname, short_name, organizer,
                     birthday, newsLetter, enableVerboseDebugging, hasStravaConnected, userWeight,
                     gearWeight, frontalArea, gender, type, units, height, strava_connect,
                     strava_disconnect, distance, climbed, activities, super_user, ftp,
                     race_params_access_level, bike_id, kit_id, helmet_id, glasses_id, is_coach,
                     team, min_subscribers, control_min_version);
    };

    bool isLoggedIn = false;
    // Nobody is logged in while this is empty.
    std::shared_ptr<UserInfo> loggedInUserInfo;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace nolvi
