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

    // records/RoadRecords.h (RoadInfo is also named by the account records)
    struct RoadInfo;
    struct RoadForEvent;
    struct Segment;
    struct SegmentData;
    struct Landmark;
    struct LandmarkData;
    struct OrvaneRoadInfo;
    struct OrvaneScenes;
    struct OrvaneRoadShareCode;
    struct OrvaneRoadGenerateError;

    // records/EventRecords.h (ChallengeStatusData is also named by the account records)
    struct EventData;
    struct FullEventData;
    struct EventResult;
    struct RaceStatusData;
    struct ChallengeStatusData;
    struct OrganizeEventError;

    // records/WorkoutRecords.h
    struct WorkoutInfo;
    struct WorkoutPlansLists;
    struct WorkoutsPlansTP;
};

}  // namespace nolvi
