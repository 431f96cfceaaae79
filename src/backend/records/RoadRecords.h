#pragma once

// Records of roads: a running road server, a free-ride road and an event all travel as one road
// record. Counts and ports are decimal text, as the server sends them. Also the roads that can
// carry an event, segments and landmarks, and the user-made roads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/DateTime.h"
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

// A road on which the user can organise an event: list data of "roads/available-for-events".
struct APIDef::RoadForEvent {
    int id = 0;  // sent with the event form
    std::string label;
    std::string name;     // internal name: node files
    std::string flipped;  // "1": reversed
    std::string banner_url;
    int shape = 0;           // non-zero: a loop, so an event on it can have laps
    int is_orvane_road = 0;  // 1: user-made
    int validated = 0;
    int processed = 0;
    std::string nodes_version;
    int length = 0;     // metres
    int elevation = 0;  // metres
    float avg_slope = 0;
    std::shared_ptr<CountriesData> country;
    std::optional<DateTime> created_at;  // orders the user-made roads of the road chooser
    NOLVI_RECORD(RoadForEvent, id, label, name, flipped, banner_url, shape, is_orvane_road,
                 validated, processed, nodes_version, length, elevation, avg_slope, country,
                 created_at);
};

// A timed segment of a road.
struct APIDef::Segment {
    int id = 0;  // segment times are matched by it
    std::string road_id;
    std::string name;
    int start = 0;  // first section
    int end = 0;    // last section
    int length = 0;
    float avg_grade = 0;
    float elevation_gain = 0;
    int default_selection = 0;
    int activation_distance = 0;
    int start_distance = 0;  // sections before the segment where a ride from it starts
    int asset_id = 0;
    std::string direction;  // "1": on the reversed direction
    NOLVI_RECORD(Segment, id, road_id, name, start, end, length, avg_grade, elevation_gain,
                 default_selection, activation_distance, start_distance, asset_id, direction);
};

// The segments of a road server: data of "segment/all?server_uuid=". A direction whose key is
// missing has no list at all, which is not the same as an empty one.
struct APIDef::SegmentData {
    std::optional<std::vector<std::shared_ptr<Segment>>> normal;
    std::optional<std::vector<std::shared_ptr<Segment>>> reversed;
    int section = 0;
    int direction = 0;
    NOLVI_RECORD(SegmentData, normal, reversed, section, direction);
};

// A named place on a road, a start point of a ride.
struct APIDef::Landmark {
    int id = 0;
    std::string road_id;
    std::string name;
    std::string section;    // decimal text: the start section of a ride from it
    std::string direction;  // "1": on the reversed direction
    NOLVI_RECORD(Landmark, id, road_id, name, section, direction);
};

// The landmarks of a road: data of "road/landmarks?road=". Missing directions as in SegmentData.
struct APIDef::LandmarkData {
    std::optional<std::vector<std::shared_ptr<Landmark>>> normal;
    std::optional<std::vector<std::shared_ptr<Landmark>>> reversed;
    std::string section;
    std::string direction;
    NOLVI_RECORD(LandmarkData, normal, reversed, section, direction);
};

// A user-made road of the user's library: list data of "roads/orvane?processed=1".
struct APIDef::OrvaneRoadInfo {
    std::string user_uuid;
    int id = 0;        // in "roads/orvane/" and "road/orvane/code/"
    std::string name;  // internal name: node files, Screen App navigation
    std::string gen_scene;
    std::string label;
    std::string description;
    std::string banner_url;  // sent back as banner_link
    int validated = 0;
    int processed = 0;
    int length = 0;
    int elevation = 0;
    float avg_slope = 0;
    float country_id = 0;  // the server sends it as a float
    std::shared_ptr<CountriesData> country;
    std::string nodes_version;
    std::int64_t created_at = 0;  // Unix seconds: the library lists newest first
    NOLVI_RECORD(OrvaneRoadInfo, user_uuid, id, name, gen_scene, label, description, banner_url,
                 validated, processed, length, elevation, avg_slope, country_id, country,
                 nodes_version, created_at);
};

// A scene a user-made road can be generated on: list data of "road/orvane-roads-scenes".
struct APIDef::OrvaneScenes {
    std::string scene;  // sent as gen_scene by the event form
    std::string name;
    NOLVI_RECORD(OrvaneScenes, scene, name);
};

// Data of "road/orvane/code/<id>": the code another user enters to import the road.
struct APIDef::OrvaneRoadShareCode {
    std::string code;
    NOLVI_RECORD(OrvaneRoadShareCode, code);
};

// Error data of the edit of a user-made road: the server's texts per field.
struct APIDef::OrvaneRoadGenerateError {
    std::vector<std::string> activity;
    std::vector<std::string> label;
    std::vector<std::string> description;
    NOLVI_RECORD(OrvaneRoadGenerateError, activity, label, description);
};

}  // namespace nolvi
