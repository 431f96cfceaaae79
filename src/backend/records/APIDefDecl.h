#pragma once

namespace nolvi {

// The web API's records, named: each is defined in the header of its area under
// backend/records/ (backend/APIDef.h includes them all). Declaring one here lets a header hold
// a std::shared_ptr to it without parsing the JSON library.
struct Partner_urls;  // records/AccountRecords.h: the one record outside APIDef

struct APIDef {
    struct ServerStatus;  // records/ServerRecords.h

    // records/AccountRecords.h
    struct CountriesData;
    struct Product;
    struct AvatarClass;
    struct UserInfo;
    struct UserActive;
    struct UserActiveData;
    struct Activities;
    struct ActivitiesData;
    struct SummaryRideInfo;
    struct ShopResponse;
    struct ServiceConnected;
    struct StaticDataPhrases;
    struct RegisterData;
    struct RegisterDataError;
    struct PinError;
    struct CommunityActivity;

    // Named by the account records; defined with the road and event records.
    struct RoadInfo;
    struct ChallengeStatusData;
};

}  // namespace nolvi
