#pragma once

#include <string>

#include "support/TestHttp.h"
#include "support/TestPlatform.h"

namespace nolvi::testing {

// The base URL of the web API in the scripted server list.
inline constexpr const char* kTestApi = "https://api.nolvi.test/";

// A reply envelope of the web API with the given status and JSON texts for data and errors.
inline std::string Envelope(int status, const std::string& data,
                            const std::string& errors = "\"\"") {
    return "{\"status\":" + std::to_string(status) +
           ",\"message\":\"m\",\"timestamp\":1700000000,\"error_messages\":" + errors +
           ",\"data\":" + data + "}";
}

// The dashboard's community feed and riders count, asked for at each opening after a login:
// none here.
inline void RouteDashboardLists(TestPlatform& p) {
    p.http().Route("GET", "community-event/get-list", TestHttp::Reply{200, Envelope(200, "[]")});
    p.http().Route("GET", "user/active-number", TestHttp::Reply{200, Envelope(200, "0")});
}

// Serves a server list whose one "public" entry is kTestApi.
inline void RouteServers(TestPlatform& p) {
    p.http().Route(
        "GET", "servers.json",
        TestHttp::Reply{200, Envelope(200, std::string("[{\"name\":\"public\",\"api\":\"") +
                                               kTestApi + "\"}]")});
    RouteDashboardLists(p);
}

}  // namespace nolvi::testing

namespace nolvi::testing {

// The lists the account pages fetch by themselves, found empty: the countries at the start,
// the rider's totals on the profile and the outside services after a login (none linked).
inline void RouteAccountLists(TestPlatform& p) {
    RouteDashboardLists(p);
    p.http().Route("GET", "countries", TestHttp::Reply{200, Envelope(200, "[]")});
    p.http().Route("GET", "user/other", TestHttp::Reply{200, Envelope(200, "null")});
    for (const char* service :
         {"user/has-strava", "user/has-training-peaks", "user/has-training-peaks-coach"})
        p.http().Route("GET", service,
                       TestHttp::Reply{200, Envelope(200, R"({"connected":false,"url":""})")});
}

}  // namespace nolvi::testing
