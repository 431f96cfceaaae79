#pragma once

// Records of users, the account, outside services and rides. Date-time members are
// std::optional<DateTime>: text "YYYY-MM-DD HH:MM:SS" in UTC (see records/DateTime.h); text that
// is no date-time reads as absent. The records of a login reply's user read their plain members
// leniently (NOLVI_RECORD_LENIENT): the app only carries most of them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "backend/records/DateTime.h"
#include "platform/Record.h"

namespace nolvi {

// One country: list data of "countries"; the `country` of many records.
struct APIDef::CountriesData {
    int id = 0;         // sent as country_id in the account forms
    std::string code1;  // two-letter code: key of the flag picture
    std::string name;
    int hidden = 0;  // non-zero: left out of the country pickers
    NOLVI_RECORD_LENIENT(id, hidden);
    NOLVI_RECORD(CountriesData, id, code1, name, hidden);
};

// One equipment product.
struct APIDef::Product {
    int id = 0;
    std::string name;
    int type = 0;  // 0 bike, 3 helmet, 4 glasses, 6 kit
    std::string details;
    int asset_id = 0;  // names the product's pictures and the rider picture
    float weight = 0;
    std::string renders_url;
    std::string snapshots_url;
    std::optional<DateTime> created_at;  // orders products
    NOLVI_RECORD_LENIENT(id, type, asset_id, weight);
    NOLVI_RECORD(Product, id, name, type, details, asset_id, weight, renders_url, snapshots_url,
                 created_at);
};

// One avatar: list data of "user/avatars"; the `avatar` of the user records.
struct APIDef::AvatarClass {
    int id = 0;
    int asset_id = 0;
    std::string name;
    int gender = 0;  // as in RegisterData; selects the product pictures
    std::optional<DateTime> created_at;
    std::optional<DateTime> updated_at;
    NOLVI_RECORD_LENIENT(id, asset_id, gender);
    NOLVI_RECORD(AvatarClass, id, asset_id, name, gender, created_at, updated_at);
};

// Another rider's public profile: data of "user/other?uuid="; the `user` of a feed item.
struct APIDef::UserInfo {
    std::string fname;
    std::string lname;
    int weight = 0;
    int activities = 0;  // number of rides
    int climbed = 0;     // metres
    int distance = 0;    // metres
    int gender = 0;
    std::string short_name;
    std::shared_ptr<CountriesData> country;
    std::vector<std::shared_ptr<Product>> products;  // with avatar, select the rider picture
    std::shared_ptr<AvatarClass> avatar;
    NOLVI_RECORD(UserInfo, fname, lname, weight, activities, climbed, distance, gender, short_name,
                 country, products, avatar);
};

// One rider riding now.
struct APIDef::UserActive {
    std::string section;    // decimal text: road section of the rider's position
    std::string direction;  // "1": riding the road reversed; anything else: normal
    std::string uuid;
    std::string name;
    std::string country;  // two-letter code
    double avg_wpk = 0;
    int distance = 0;  // orders the online riders
    int weight = 0;
    std::string server_uuid;
    std::string road_name;
    std::string road_label;

    NOLVI_RECORD(UserActive, section, direction, uuid, name, country, avg_wpk, distance, weight,
                 server_uuid, road_name, road_label);
};

// A page of riders riding now: data of the "user/active-core" requests.
struct APIDef::UserActiveData {
    int page = 0;
    std::vector<std::shared_ptr<UserActive>> list;
    NOLVI_RECORD(UserActiveData, page, list);
};

// One finished ride of a user.
struct APIDef::Activities {
    std::string id;  // names the activity in paths and settings keys
    int minutes = 0;
    int distance = 0;  // metres
    int climbed = 0;   // metres
    float avg_power = 0;
    std::optional<DateTime> start;
    std::shared_ptr<RoadInfo> road;  // reading needs the road records' header
    NOLVI_RECORD(Activities, id, minutes, distance, climbed, avg_power, start, road);
};

// A page of rides: data of "activities?page=".
struct APIDef::ActivitiesData {
    int page = 0;
    std::vector<std::shared_ptr<Activities>> list;
    NOLVI_RECORD(ActivitiesData, page, list);
};

// The totals of one ride; also written in the summary frame to the screen app.
struct APIDef::SummaryRideInfo {
    int distance = 0;   // metres
    int climbed = 0;    // metres
    int ride_time = 0;  // milliseconds
    float max_power = 0;
    float avg_power = 0;
    float max_speed = 0;  // metres per second
    float avg_speed = 0;  // metres per second
    float avg_cadence = 0;
    float max_cadence = 0;
    float avg_heart_rate = 0;
    float max_heart_rate = 0;
    float ifs = 0;  // intensity factor
    float tss = 0;  // training stress score
    NOLVI_RECORD(SummaryRideInfo, distance, climbed, ride_time, max_power, avg_power, max_speed,
                 avg_speed, avg_cadence, max_cadence, avg_heart_rate, max_heart_rate, ifs, tss);
};

// The whole reply of "product/equip": only its status counts.
struct APIDef::ShopResponse {
    int status = 0;  // 200: success
    NOLVI_RECORD(ShopResponse, status);
};

// Link state of an outside service.
struct APIDef::ServiceConnected {
    bool connected = false;
    std::string url;  // linked: the disconnect request; not linked: the connect page
    NOLVI_RECORD(ServiceConnected, connected, url);
};

// Fixed texts of the platform: data of "user/static-data".
struct APIDef::StaticDataPhrases {
    struct Phrases {
        std::string orvane_roads_email;
        std::string workouts_email;
        NOLVI_RECORD(Phrases, orvane_roads_email, workouts_email);
    };
    std::shared_ptr<Phrases> urls;
    NOLVI_RECORD(StaticDataPhrases, urls);
};

// The account record: data of "auth/register", "user" and "user/change-avatar".
struct APIDef::RegisterData {
    std::string email;
    std::string fname;
    std::string lname;
    std::string password;  // carried; never kept
    std::string confirm;   // carried; never kept
    int weight = 0;        // kg
    int height = 0;        // cm
    int gender = 0;        // 0 male, 1 female
    int units = 0;         // 0 metric, 1 imperial
    std::optional<DateTime> birthday;
    std::shared_ptr<CountriesData> country;
    int country_id = 0;
    int newsletter = 0;  // 1: takes the newsletter
    int status = 0;
    std::string uuid;
    int tos_version = 0;
    std::optional<DateTime> tos_accepted_at;
    std::optional<DateTime> updated_at;
    std::optional<DateTime> created_at;
    std::string short_name;
    std::uint16_t shortId = 0;
    NOLVI_RECORD(RegisterData, email, fname, lname, password, confirm, weight, height, gender,
                 units, birthday, country, country_id, newsletter, status, uuid, tos_version,
                 tos_accepted_at, updated_at, created_at, short_name, shortId);
};

// Field errors of the account forms: the server's texts per field; a field is marked when its
// list is present.
struct APIDef::RegisterDataError {
    using Texts = std::vector<std::string>;
    Texts email, fname, lname, password, confirm, weight, height, birthday, newsletter, status,
        country_id, terms, privacy, uuid, tos_version, tos_accepted_at, updated_at, created_at,
        short_name, gender, units;
    NOLVI_RECORD(RegisterDataError, email, fname, lname, password, confirm, weight, height,
                 birthday, newsletter, status, country_id, terms, privacy, uuid, tos_version,
                 tos_accepted_at, updated_at, created_at, short_name, gender, units);
};

// Error data of "auth/register_pin?pin=".
struct APIDef::PinError {
    std::vector<std::string> pin;
    NOLVI_RECORD(PinError, pin);
};

// One item of the community feed.
struct APIDef::CommunityActivity {
    std::string uuid;  // tells new items from old
    std::shared_ptr<UserInfo> user;
    // Carried; reading the item needs the road and event records' headers.
    std::shared_ptr<RoadInfo> road;
    std::shared_ptr<ChallengeStatusData> challenge;
    int type = 0;
    std::string text;  // shown after the rider's short name and a blank
    int time = 0;
    NOLVI_RECORD(CommunityActivity, uuid, user, road, challenge, type, text, time);
};

// The partner banner of the logged-in user: `partner_urls` of the login reply and the session.
struct Partner_urls {
    std::string mobile_home_banner;  // absent or empty: no banner
    std::string mobile_home_link;    // opened in the system browser
    NOLVI_RECORD_LENIENT();
    NOLVI_RECORD(Partner_urls, mobile_home_banner, mobile_home_link);
};

}  // namespace nolvi
