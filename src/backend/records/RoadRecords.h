#pragma once

// Records of roads: a running road server, a free-ride road and an event all travel as one road
// record. Counts and ports are decimal text, as the server sends them.

#include <cstdint>
#include <memory>
#include <string>

#include "backend/records/APIDefDecl.h"
#include "backend/records/AccountRecords.h"
#include "platform/Record.h"

namespace nolvi {

// A road, a running road server or an event: list data of "roads/started" and of the event
// lists; single data of "roads/event/<code>" and "roads/workout/<id>".
struct APIDef::RoadInfo {
    int id = 0;  // the same when the road's server starts again; uuid changes
    int shape = 0;
    std::string name;  // internal name: node files, Screen App navigation
    std::string uuid;  // the running road server
    std::string label;
    std::string ip;       // address of the road server
    float avg_slope = 0;  // fraction
    int elevation = 0;    // metres of climbing per lap
    int length = 0;       // metres per lap
    std::string users;    // decimal text: riders on the road server
    std::string flipped;  // "1": ridden reversed
    std::string udpPort;  // decimal text
    std::string tcpPort;  // decimal text: websocket port
    int type = 0;         // 0 free ride, 1 race, 3 group ride; positive: an event
    std::string description;
    std::string code;  // event code
    int event_id = 0;
    int event_status = 0;  // 2: finished
    float scaling = 0;
    std::string workout_id;        // empty: no workout
    std::string event_type;        // "challenge" marks a challenge
    int start_section_normal = 0;  // 0: none given
    int start_section_reversed = 0;
    std::shared_ptr<CountriesData> country;
    std::string banner_url;
    std::string event_url;
    std::string nodes_url;
    std::string nodes_version;  // a cached node file of another version is fetched again
    int score = 0;
    std::int64_t start_at = 0;  // Unix seconds
    int start_in = 0;           // seconds until the start; 0 or less: started
    std::string organizer;
    std::string organizer_uuid;
    std::shared_ptr<CountriesData> organizer_country;
    std::string simple_description;
    int laps = 0;
    std::string event_road_label;
    std::string gen_scene;  // non-empty: a user-made road
    int params_preset = 0;  // 0 none, 1 time trial, 2 elimination
    // Flags the pages set; the server does not send them.
    bool gotUser = false;
    bool isTT = false;
    bool isELI = false;
    std::string confirmation;  // asked before signing up; empty: sign up at once
    int do_not_share = 0;      // non-zero: no share button
    NOLVI_RECORD(RoadInfo, id, shape, name, uuid, label, ip, avg_slope, elevation, length, users,
                 flipped, udpPort, tcpPort, type, description, code, event_id, event_status,
                 scaling, workout_id, event_type, start_section_normal, start_section_reversed,
                 country, banner_url, event_url, nodes_url, nodes_version, score, start_at,
                 start_in, organizer, organizer_uuid, organizer_country, simple_description, laps,
                 event_road_label, gen_scene, params_preset, gotUser, isTT, isELI, confirmation,
                 do_not_share);
};

}  // namespace nolvi
