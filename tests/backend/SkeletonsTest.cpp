/*
 * Runs the road list and the picture preloading of a booted app against scripted HTTP replies. A
 * test sets its routes, calls a manager, lets the harness advance time, and then reads the
 * recorded requests, the manager's lists or the cache register. The rider's session lives in
 * LoginManager::instance and decides whether these requests are sent, so LogIn has to come before
 * a call that should reach the server. Routes have to be in place before the call they answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiTestBase.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "backend/WebCache.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "home/Cat4Equipment.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi::testing {
namespace {

constexpr const char* kToken = "tok-5c1a";
constexpr const char* kUuid = "4711";

// A rider whose avatar is of gender `gender` (it picks the kit's picture).
std::string User(int gender) {
    // The token and uuid are the file's constants, so a test can expect the same values back in
    // request headers. The two closing braces end the avatar and then the rider.
    return std::string(R"({"uuid":")") + kUuid + R"(","token":")" + kToken +
           R"(","email":"rider@example.com","short_name":"A. R","avatar":{"id":3,"gender":)" +
           std::to_string(gender) + "}}";
}

// SetUp boots the app but logs nobody in, since some tests need the logged-out state.
class SkeletonsTest : public ApiTestBase {
protected:
    void SetUp() override {
        Boot(
            [](TestPlatform& p) {
                RouteServers(p);
                p.http().Route("GET", "server/status",
                               TestHttp::Reply{200, Envelope(200, R"({"status":1})")});
                p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
            },
            true);
    }
    // The rider logs in as the login page does it: the session, then the logged-in mark.
    void LogIn(int gender = 1) {
        http().Route("POST", "auth/login", TestHttp::Reply{200, Envelope(200, User(gender))});
        LoginManager::instance->userLogin->Login("rider@example.com", "pw");
        // The login's answer arrives while the app runs, so this steps it until the rider's data
        // is there, for 1.0 at most. The logged-in mark is set after that, when there is a rider
        // to go with it.
        ASSERT_TRUE(
            h().RunUntil([] { return LoginManager::instance->loggedInUserInfo != nullptr; }, 1.0));
        LoginManager::instance->SetLoggedIn();
    }
    // The HTTP status is 200 whatever the body says. A server error is expressed by the status
    // inside the envelope, as in Envelope(500, ...).
    void Route(const std::string& path, const std::string& body) {
        http().Route("GET", path, TestHttp::Reply{200, body});
    }
    bool Logged(const std::string& text) {
        for (const auto& line : h().logs())
            if (line.message.find(text) != std::string::npos) return true;
        return false;
    }
    Cat5Manager& roads() { return *pages().cat5Manager.Get(); }
    Cat4Equipment& equipment() { return *pages().cat4Equipment.Get(); }
    std::vector<std::string> Preloads() {
        std::vector<std::string> urls;
        if (!pages().preloadWebimageQueue) return urls;
        // The queue is copied before it is popped, so looking at it does not take work away from
        // the app. A queue that does not exist counts as empty.
        auto queue = *pages().preloadWebimageQueue;
        for (; !queue.empty(); queue.pop()) urls.push_back(queue.front().second);
        return urls;
    }
};

TEST_F(SkeletonsTest, RoadsAreAskedForOnlyWhileLoggedIn) {
    // The route would answer, so a request sent by mistake would go through and be recorded. The
    // log line and the empty record together show that the call stopped early.
    Route("roads/started", Envelope(200, "[]"));
    roads().GetRoads(false);
    h().Advance(0.5);
    EXPECT_TRUE(Logged("cannot request roads while not logged in"));
    EXPECT_TRUE(http().RequestsTo("roads/started").empty());
}

TEST_F(SkeletonsTest, StartedRoadsAreKeptFromTheReply) {
    LogIn();
    Route("roads/started",
          Envelope(200, R"([{"id":7,"name":"alpe","uuid":"srv-1","label":"Alpe","ip":"10.0.0.2",)"
                        R"("users":12,"flipped":"1","udpPort":"5005","tcpPort":"5006","type":0,)"
                        R"("country":{"code1":"fr"},"start_at":1700000000},)"
                        R"({"id":9,"name":"crit","type":1,"users":"3","extra":true}])"));
    roads().GetRoads(true);
    // Waits for the list itself, not for the request, since the list is filled only after the
    // reply has been read.
    ASSERT_TRUE(h().RunUntil([&] { return !roads().startedRoads.empty(); }, 1.0));

    const auto* request = http().LastTo("roads/started");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->Header("token"), kToken);
    EXPECT_EQ(request->Header("uuid"), kUuid);
    ASSERT_EQ(roads().startedRoads.size(), 2u);
    // A reference into the first entry, so the checks on it all come before the second fetch,
    // which could replace the list.
    const APIDef::RoadInfo& alpe = *roads().startedRoads[0];
    EXPECT_EQ(alpe.id, 7);
    EXPECT_EQ(alpe.uuid, "srv-1");
    EXPECT_EQ(alpe.users, "12");  // a number read as the text it stands for
    EXPECT_EQ(alpe.flipped, "1");
    EXPECT_EQ(alpe.tcpPort, "5006");
    ASSERT_NE(alpe.country, nullptr);
    EXPECT_EQ(alpe.country->code1, "fr");
    EXPECT_EQ(alpe.start_at, 1700000000);
    EXPECT_EQ(roads().startedRoads[1]->type, 1);
    EXPECT_EQ(roads().startedRoads[1]->users, "3");

    // A failed fetch keeps the list the rider has.
    Route("roads/started", Envelope(500, "null", R"("Server error")"));
    roads().GetRoads(false);
    h().Advance(0.5);
    // Two requests show that the second call really asked and met the error. The two roads still
    // there are therefore kept ones, not the result of a call that did nothing.
    EXPECT_EQ(http().RequestsTo("roads/started").size(), 2u);
    EXPECT_EQ(roads().startedRoads.size(), 2u);
}

TEST_F(SkeletonsTest, OwnedProductPicturesAreQueuedForPreloading) {
    // One product for each type under test. A picture's address is built from snapshots_url, a
    // word for the type and the asset_id: type 0 with asset 20 gives p/bike_20.jpg. Type 6 gives a
    // kit, type 4 glasses.
    const std::string products =
        R"([{"id":1,"type":0,"asset_id":20,"snapshots_url":"https://cdn.test/p"},)"
        R"({"id":2,"type":6,"asset_id":10,"snapshots_url":"https://cdn.test/p"},)"
        R"({"id":3,"type":5,"asset_id":4,"snapshots_url":"https://cdn.test/p"},)"
        R"({"id":4,"type":4,"asset_id":5,"snapshots_url":"https://cdn.test/p"}])";
    struct Case {
        // The avatar's gender picks the kit's last letter: 1 gives kit_10_F, 0 gives kit_10_M.
        int gender;
        const char* kit;
    } cases[] = {{1, "https://cdn.test/p/kit_10_F.jpg"}, {0, "https://cdn.test/p/kit_10_M.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gender);
        // Boots afresh for each round. Otherwise the second round would also count the first one's
        // three pictures in the requests and the register.
        SetUp();
        LogIn(c.gender);
        Route("user/owned-products", Envelope(200, products));
        equipment().GetAllItemsForPreloading();
        h().Advance(0.5);
        ASSERT_NE(http().LastTo("user/owned-products"), nullptr);
        EXPECT_EQ(http().LastTo("user/owned-products")->Header("token"), kToken);
        // The pictures are downloaded into the image cache in queue order; a type without
        // pictures (5) is left out.
        const std::vector<std::string> expected{"https://cdn.test/p/bike_20.jpg", c.kit,
                                                "https://cdn.test/p/glasses_5.jpg"};
        std::vector<std::string> fetched;
        for (const auto& r : http().RequestsTo("p/*")) fetched.push_back(r.Url());
        EXPECT_EQ(fetched, expected);
        std::vector<std::string> stored;
        // The register is read from disk, so this checks what was really stored and in which
        // order.
        for (const auto& e :
             ReadCacheRegister(h().platform().dataFolder().Root() / "webImageReg").list)
            stored.push_back(e.url.value_or(""));
        EXPECT_EQ(stored, expected);
        EXPECT_TRUE(Preloads().empty());
    }
}

TEST_F(SkeletonsTest, PreloadErrorsAreIgnored) {
    LogIn();
    // Three kinds of bad answer: an error envelope, JSON cut off in the middle, and an object
    // where a list belongs.
    for (const std::string& body :
         {Envelope(500, "null", R"("Server error")"), std::string(R"({"status":200,"data":[{"id")"),
          Envelope(200, R"({"not":"a list"})")}) {
        SCOPED_TRACE(body);
        Route("user/owned-products", body);
        equipment().GetAllItemsForPreloading();
        h().Advance(0.5);
        EXPECT_TRUE(Preloads().empty());
        // A preload runs in the background, so its failure must neither open a popup nor end the
        // session.
        EXPECT_FALSE(Popup().has_value());
        EXPECT_NE(LoginManager::instance->loggedInUserInfo, nullptr);
    }
    // The app is not rebooted between rounds, so the count covers all three and shows that a
    // failure does not block the next call.
    EXPECT_EQ(http().RequestsTo("user/owned-products").size(), 3u);
}

// The counterpart of the owned-products tests above: without LogIn, half a second passes and no
// request is recorded.
TEST_F(SkeletonsTest, NoPreloadIsAskedForWhileLoggedOut) {
    equipment().GetAllItemsForPreloading();
    h().Advance(0.5);
    EXPECT_TRUE(http().RequestsTo("user/owned-products").empty());
}

}  // namespace
}  // namespace nolvi::testing
