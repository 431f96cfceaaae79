#pragma once

// Records of events and races. An event itself is a road record (records/RoadRecords.h); these
// carry the event lists, an event's detail, the race status and the event form's reply.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/LoginManager.h"
#include "backend/records/APIDefDecl.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/DateTime.h"
#include "backend/records/RoadRecords.h"
#include "platform/Record.h"

namespace nolvi {

// All event lists at once: data of "roads/events/". A missing list reads as an empty one.
struct APIDef::EventData {
    std::vector<std::shared_ptr<RoadInfo>> featured;
    std::vector<std::shared_ptr<RoadInfo>> upcoming;
    std::vector<std::shared_ptr<RoadInfo>> completed;
    std::vector<std::shared_ptr<RoadInfo>> subscribed;
    int section = 0;
    int direction = 0;
    NOLVI_RECORD(EventData, featured, upcoming, completed, subscribed, section, direction);
};

// One result row of an event.
struct APIDef::EventResult {
    struct EventUserInfo {
        std::string uuid;  // the logged-in user's row is highlighted
        std::string short_name;
        std::shared_ptr<CountriesData> country;
        NOLVI_RECORD(EventUserInfo, uuid, short_name, country);
    };
    int time = 0;  // milliseconds
    float avg_wpk = 0;
    std::shared_ptr<EventUserInfo> user;
    NOLVI_RECORD(EventResult, time, avg_wpk, user);
};

// An event's detail: data of "race/<event_id>?results_limit=...".
struct APIDef::FullEventData {
    std::vector<std::shared_ptr<LoginManager::UserInfo>> subscribers;
    std::vector<std::shared_ptr<EventResult>> results;  // ranked in the order received
    int results_type = 0;                               // 1: no time column
    // Race parameters by name; the riding page reads "mass_start" and "elimination_mode".
    std::map<std::string, std::string> params;
    NOLVI_RECORD(FullEventData, subscribers, results, results_type, params);
};

// The live state of one event for the user: data of "race/<id>/status" and of the sign-up and
// leave requests.
struct APIDef::RaceStatusData {
    std::string server_uuid;  // empty until the event's road server exists
    int start_in = 0;         // seconds; below 1: started
    std::int64_t start_at = 0;
    int laps = 0;
    bool signed_up = false;
    int private_flag = 0;
    NOLVI_RECORD(RaceStatusData, server_uuid, start_in, start_at, laps, signed_up, private_flag);
};

// The challenge of a feed item; carried.
struct APIDef::ChallengeStatusData {
    int id = 0;
    std::string name;
    std::string description;
    std::optional<DateTime> start;
    std::optional<DateTime> end;
    std::optional<DateTime> created_at;
    std::optional<DateTime> updated_at;
    int is_private = 0;
    NOLVI_RECORD(ChallengeStatusData, id, name, description, start, end, created_at, updated_at,
                 is_private);
};

// The reply to the event form, as data and as error data: on failure the server's texts per
// field (a field is marked when its list is present and not empty), on success the new event.
struct APIDef::OrganizeEventError {
    using Texts = std::vector<std::string>;
    Texts name;
    Texts description;
    Texts banner_link;
    Texts start_at;
    Texts bots_min_pwr;
    Texts bots_max_pwr;
    Texts laps;
    std::string id;
    std::string code;
    NOLVI_RECORD(OrganizeEventError, name, description, banner_link, start_at, bots_min_pwr,
                 bots_max_pwr, laps, id, code);
};

}  // namespace nolvi
