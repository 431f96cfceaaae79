/*
 * Checks the requests that DataRetriever's static fetches build and how they reshape the replies
 * before handing them on. The server list is loaded in SetUp, so a fetch sends without waiting;
 * Serve scripts a reply, Settle runs the frames that deliver it, and SentQuery reads back what
 * went out. The paged event fetches share one running slot, so a test has to let one finish before
 * it starts the next, unless cancelling is the point. The last tests cover replies without data
 * and failures across the fetches.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/APIDef.h"
#include "backend/ApiTestBase.h"
#include "backend/DataRetriever.h"
#include "support/WebApiReplies.h"

namespace nolvi {
namespace {

using testing::Envelope;
using testing::RouteServers;
using testing::TestHttp;
using Roads = DataRetriever::Roads;
using Segments = DataRetriever::Segments;
using Landmarks = DataRetriever::Landmarks;

// An empty optional leaves flipped as the record constructs it, which is how the tests tell an
// absent value from an empty string.
std::shared_ptr<APIDef::RoadInfo> Road(std::optional<std::string> flipped,
                                       const std::string& name = "alpe",
                                       const std::string& uuid = "srv-1") {
    auto r = std::make_shared<APIDef::RoadInfo>();
    r->name = name;
    r->uuid = uuid;
    if (flipped) r->flipped = *flipped;
    return r;
}

template <class T>
std::vector<int> Ids(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<int> ids;
    for (const auto& e : list) ids.push_back(e->id);
    return ids;
}

// The query of the latest request to path, as sent (still encoded).
class DataRetrieverTest : public testing::ApiTestBase {
protected:
    // Waiting for the list here keeps the 0.2 s retry of early calls out of the timing that Settle
    // relies on.
    void SetUp() override { Boot(RouteServers, true); }
    // Wraps data in a successful envelope. The delay in seconds lets a test decide the order in
    // which replies arrive, and serving the same path again replaces its reply.
    void Serve(const std::string& path, const std::string& data, double after = 0) {
        http().Route("GET", path, TestHttp::Reply{200, Envelope(200, data)}.After(after));
    }
    std::string SentQuery(const std::string& path) {
        const auto* r = http().LastTo(path);
        // "<not sent>" keeps a request that was not made apart from one sent without a query,
        // which gives an empty string.
        if (!r) return "<not sent>";
        auto q = r->Url().find('?');
        return q == std::string::npos ? "" : r->Url().substr(q + 1);
    }
    void Settle(double seconds = 0.5) { h().Advance(seconds); }
};

// The keys come in a fixed order: limit, offset, name, subscribers, order, direction, type. Empty
// texts and a subscribers value of 0 are left out, while an offset of 0 is sent.
TEST_F(DataRetrieverTest, SearchBuildsItsQueryInOrderWithTheVocabularies) {
    struct Case {
        int limit, offset;
        std::string name, type;
        int subscribers;
        std::string direction, order;
        int source;
        const char* path;
        const char* query;
    };
    // The source number picks the path: 1 is subscribed, 2 is completed, and 0 and 7 both give
    // upcoming, so an unknown number falls back to that. In the second row every filter is set,
    // and type still comes last although it is passed right after name.
    const std::vector<Case> cases = {
        {20, 0, "", "", 0, "asc", "start_at", 0, "roads/events-upcoming",
         "limit=20&offset=0&order=start_at&direction=asc"},
        {20, 40, "alp", "race", 10, "desc", "length", 2, "roads/events-completed",
         "limit=20&offset=40&name=alp&subscribers=10&order=length&direction=desc&type=race"},
        {10, 10, "", "group_ride", 5, "asc", "elevation", 1, "roads/events-subscribed",
         "limit=10&offset=10&subscribers=5&order=elevation&direction=asc&type=group_ride"},
        {5, 0, "", "elimination", 50, "desc", "subscribers_count", 7, "roads/events-upcoming",
         "limit=5&offset=0&subscribers=50&order=subscribers_count&direction=desc&type=elimination"},
        {5, 0, "", "timetrial", 100, "asc", "name", 0, "roads/events-upcoming",
         "limit=5&offset=0&subscribers=100&order=name&direction=asc&type=timetrial"},
        {5, 0, "", "challenge", 0, "", "", 1, "roads/events-subscribed",
         "limit=5&offset=0&type=challenge"},
        // Outside text cannot add a key of its own.
        {20, 0, "a b&type=x", "", 0, "asc", "start_at", 0, "roads/events-upcoming",
         "limit=20&offset=0&name=a%20b%26type%3Dx&order=start_at&direction=asc"},
    };
    // The second record has no event_status, so it shows the default of 0 next to the first
    // record's explicit 1.
    for (const char* path :
         {"roads/events-upcoming", "roads/events-subscribed", "roads/events-completed"})
        Serve(path, R"([{"id":1,"event_status":1},{"id":2}])");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Forgets the previous round's requests, so that SentQuery cannot match one left over from
        // an earlier case with the same path.
        http().ClearRequests();
        int calls = 0;
        Roads got;
        DataRetriever::SearchEvents(
            c.limit, c.offset, c.name, c.type, c.subscribers, c.direction, c.order, c.source,
            [&](Roads events) {
                ++calls;
                got = std::move(events);
            },
            nullptr);
        Settle();
        EXPECT_EQ(SentQuery(c.path), c.query);
        EXPECT_TRUE(h().Logged(std::string(c.path) + "?" + c.query));
        ASSERT_EQ(calls, 1);
        ASSERT_EQ(got.size(), 2u);
        // Completed searches mark every event finished; the others keep what came.
        EXPECT_EQ(got[0]->event_status, c.source == 2 ? 2 : 1);
        // For source 2 the mark replaces both the sent 1 and the defaulted 0; for the other
        // sources these values pass through.
        EXPECT_EQ(got[1]->event_status, c.source == 2 ? 2 : 0);
        if (c.name.find('&') != std::string::npos) {
            const auto* r = http().LastTo(c.path);
            ASSERT_NE(r, nullptr);
            // Decoding gives back the name with its & intact, and no type key appears, so the text
            // stayed inside one value.
            EXPECT_EQ(r->Query("name"), c.name);
            EXPECT_EQ(r->Query("type"), "");
        }
    }
}

TEST_F(DataRetrieverTest, PagedFetchesHaveTheirPathsAndMarks) {
    Serve("roads/events-upcoming", R"([{"id":1,"event_status":1}])");
    Serve("roads/events-subscribed", R"([{"id":2,"event_status":1}])");
    Serve("roads/events-completed", R"([{"id":3,"event_status":1}])");
    struct Case {
        std::function<void(std::function<void(Roads)>)> fetch;
        const char* path;
        int id;
        int status;
    };
    const std::vector<Case> cases = {
        {[](auto done) { DataRetriever::GetUpcomingEvents(20, 60, done, nullptr); },
         "roads/events-upcoming", 1, 1},
        {[](auto done) { DataRetriever::GetMyEvents(15, 0, done, nullptr); },
         "roads/events-subscribed", 2, 1},
        {[](auto done) { DataRetriever::GetCompletedEvents(10, 30, done, nullptr); },
         "roads/events-completed", 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Roads got;
        c.fetch([&](Roads events) { got = std::move(events); });
        // Each fetch has to finish here: the next one is paged as well and would cancel it.
        Settle();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]->id, c.id);
        EXPECT_EQ(got[0]->event_status, c.status);
    }
    // Without a search, limit and offset are the whole query.
    EXPECT_EQ(SentQuery("roads/events-upcoming"), "limit=20&offset=60");
    EXPECT_EQ(SentQuery("roads/events-subscribed"), "limit=15&offset=0");
    EXPECT_EQ(SentQuery("roads/events-completed"), "limit=10&offset=30");
}

TEST_F(DataRetrieverTest, EachPagedFetchCancelsTheOneStillRunning) {
    // The older replies are slower: without cancelling they would arrive after the newest.
    Serve("roads/events-upcoming", R"([{"id":1}])", 1.0);
    Serve("roads/events-completed", R"([{"id":2}])", 0.8);
    Serve("roads/events-subscribed", R"([{"id":3}])", 0.1);
    Serve("roads/started", R"([{"id":9}])", 0.3);
    std::vector<std::string> delivered;
    int errors = 0;
    // The label is captured by value because the inner lambda outlives the call of note that made
    // it.
    auto note = [&](const char* what) { return [&, what](Roads) { delivered.push_back(what); }; };
    auto error = [&] { ++errors; };
    // Upcoming (1.0 s) is cancelled by the search, and the search (0.8 s) by the subscribed fetch
    // (0.1 s). The road list (0.3 s) is left alone, so the expected order is "mine", then "roads".
    DataRetriever::GetUpcomingEvents(20, 0, note("upcoming"), error);
    DataRetriever::SearchEvents(20, 0, "", "", 0, "asc", "start_at", 2, note("search"), error);
    // Not paged: neither cancels nor is cancelled.
    DataRetriever::GetAllRoads(note("roads"), error);
    DataRetriever::GetMyEvents(20, 0, note("mine"), error);
    // Two seconds is longer than the slowest reply, so one that had escaped cancelling would show
    // up in delivered.
    Settle(2.0);
    EXPECT_EQ(delivered, (std::vector<std::string>{"mine", "roads"}));
    // A cancelled fetch reports nothing at all, neither a result nor an error.
    EXPECT_EQ(errors, 0);

    // A later page after the newest one delivered still goes through.
    DataRetriever::GetCompletedEvents(20, 20, note("next page"), error);
    Settle(2.0);
    EXPECT_EQ(delivered.back(), "next page");
}

// The joined list starts with the direction the road is ridden in. Only "0" puts normal first;
// "1", "true", an empty text and an absent value all put reversed first.
TEST_F(DataRetrieverTest, DirectionListsPutTheRoadsOwnDirectionFirst) {
    Serve("segment/all", R"({"normal":[{"id":1},{"id":2}],"reversed":[{"id":3}]})");
    Serve("road/landmarks", R"({"normal":[{"id":11}],"reversed":[{"id":12},{"id":13}]})");
    struct Case {
        std::optional<std::string> flipped;
        std::vector<int> segments;
        std::vector<int> landmarks;
    };
    // With normal {1, 2} and reversed {3}, flipped "1" joins to {3, 1, 2} and "0" to {1, 2, 3}.
    const std::vector<Case> cases = {
        {"1", {3, 1, 2}, {12, 13, 11}},    {"0", {1, 2, 3}, {11, 12, 13}},
        {"", {3, 1, 2}, {12, 13, 11}},     {std::nullopt, {3, 1, 2}, {12, 13, 11}},
        {"true", {3, 1, 2}, {12, 13, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flipped.value_or("<absent>"));
        Segments normal, reversed, all;
        DataRetriever::GetSegments(
            Road(c.flipped), [&](Segments l) { normal = std::move(l); },
            [&](Segments l) { reversed = std::move(l); }, [&](Segments l) { all = std::move(l); });
        Landmarks lNormal, lReversed, lAll;
        DataRetriever::GetLandMarks(
            Road(c.flipped), [&](Landmarks l) { lNormal = std::move(l); },
            [&](Landmarks l) { lReversed = std::move(l); },
            [&](Landmarks l) { lAll = std::move(l); }, nullptr);
        Settle();
        EXPECT_EQ(Ids(all), c.segments);
        EXPECT_EQ(Ids(lAll), c.landmarks);
        // The direction lists handed out first are not grown by the joining.
        EXPECT_EQ(Ids(normal), (std::vector<int>{1, 2}));
        EXPECT_EQ(Ids(reversed), (std::vector<int>{3}));
        EXPECT_EQ(Ids(lNormal), (std::vector<int>{11}));
        EXPECT_EQ(Ids(lReversed), (std::vector<int>{12, 13}));
        // The joined list shares the records rather than copying them.
        EXPECT_EQ(all.back().get(), (c.segments.back() == 3 ? reversed : normal).back().get());
    }

    // A direction missing from the reply counts as empty.
    Serve("segment/all", R"({"normal":[{"id":1}]})");
    // Starts with one null element, so being empty afterwards proves that the callback ran and
    // replaced it with an empty list.
    Segments reversed{nullptr}, all;
    DataRetriever::GetSegments(
        Road("1"), nullptr, [&](Segments l) { reversed = std::move(l); },
        [&](Segments l) { all = std::move(l); });
    Settle();
    EXPECT_TRUE(reversed.empty());
    EXPECT_EQ(Ids(all), std::vector<int>{1});
}

TEST_F(DataRetrieverTest, RoadTextsInQueriesArePercentEncoded) {
    Serve("segment/all", "{}");
    Serve("road/landmarks", "{}");
    Serve("user/active-core", R"({"page":1,"list":[{"uuid":"r1"},{"uuid":"r2"}]})");
    // The texts hold characters with a meaning in a query: &, = and +, besides a space, a slash
    // and a two-byte letter. Segments and riders are looked up by uuid, landmarks by name.
    auto road = Road("0", "Col du Lac/é&x=1", "srv 1+2");
    DataRetriever::GetSegments(road, nullptr, nullptr, nullptr);
    DataRetriever::GetLandMarks(road, nullptr, nullptr, nullptr, nullptr);
    DataRetriever::Riders riders;
    DataRetriever::GetRiders(
        road, [&](DataRetriever::Riders r) { riders = std::move(r); }, nullptr);
    Settle();
    // The space becomes %20 and the plus %2B. A plus sent as it is could be read as a space by a
    // server that decodes the query as form data.
    EXPECT_EQ(SentQuery("segment/all"), "server_uuid=srv%201%2B2");
    EXPECT_EQ(SentQuery("road/landmarks"), "road=Col%20du%20Lac%2F%C3%A9%26x%3D1");
    ASSERT_NE(http().LastTo("road/landmarks"), nullptr);
    EXPECT_EQ(http().LastTo("road/landmarks")->Query("road"), road->name);
    // Riders are asked for as a single page of up to 1000, and the callback gets the contents of
    // "list" without the page wrapper.
    EXPECT_EQ(SentQuery("user/active-core"), "server_uuid=srv%201%2B2&page=1&limit=1000");
    ASSERT_EQ(riders.size(), 2u);
    EXPECT_EQ(riders[1]->uuid, "r2");
}

// The completed events get status 2 and are then appended to the subscribed ones: {6} and {4, 5}
// give {6, 4, 5}. Since the records are shared, the mark shows in both lists.
TEST_F(DataRetrieverTest, AllEventsMarksCompletedAndJoinsThemToSubscribed) {
    Serve("roads/events/", R"({"featured":[{"id":1,"event_status":1}],
        "upcoming":[{"id":2,"event_status":0},{"id":3}],
        "completed":[{"id":4,"event_status":0},{"id":5,"event_status":1}],
        "subscribed":[{"id":6,"event_status":1}]})");
    std::shared_ptr<APIDef::EventData> got;
    DataRetriever::GetAllEvents([&](auto data) { got = std::move(data); }, nullptr);
    EXPECT_TRUE(h().Logged("Data retriever manager: Get all events!"));
    Settle();
    ASSERT_TRUE(got);
    EXPECT_EQ(Ids(got->subscribed), (std::vector<int>{6, 4, 5}));
    EXPECT_EQ(got->subscribed[1], got->completed[0]);  // the same records
    for (const auto& e : got->completed) EXPECT_EQ(e->event_status, 2);
    // Event 6 was subscribed but not completed, so it keeps its status of 1; the join marks
    // nothing by itself.
    EXPECT_EQ(got->subscribed[0]->event_status, 1);
    EXPECT_EQ(got->featured[0]->event_status, 1);
    EXPECT_EQ(Ids(got->upcoming), (std::vector<int>{2, 3}));
    EXPECT_TRUE(h().Logged("upcoming events: 2"));

    Serve("roads/events/", R"({"completed":[{"id":4}]})");
    // Drops the first result, so the checks below cannot pass on old data. Without a "subscribed"
    // key the list starts empty and still receives the completed event.
    got.reset();
    DataRetriever::GetAllEvents([&](auto data) { got = std::move(data); }, nullptr);
    Settle();
    ASSERT_TRUE(got);
    EXPECT_EQ(Ids(got->subscribed), std::vector<int>{4});
}

TEST_F(DataRetrieverTest, WorkoutFetchesReadBothCalendarShapes) {
    // The calendar may come as a bare array or under a "calendar" key; both must give the same two
    // workouts.
    for (const char* data :
         {R"([{"id":1},{"id":2,"source":3}])", R"({"calendar":[{"id":1},{"id":2,"source":3}]})"}) {
        SCOPED_TRACE(data);
        Serve("workouts/calendar", data);
        DataRetriever::Workouts got;
        int errors = 0;
        DataRetriever::GetTPWorkouts([&](auto list) { got = std::move(list); }, [&] { ++errors; });
        Settle();
        EXPECT_EQ(errors, 0);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1]->source, 3);
    }
    Serve("workouts/library", R"({"library":[{"id":7}],"uploads":[{"id":8,"source":1}]})");
    std::shared_ptr<APIDef::WorkoutPlansLists> lists;
    DataRetriever::GetAllWorkouts([&](auto l) { lists = std::move(l); }, nullptr);
    Settle();
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->library.size(), 1u);
    EXPECT_EQ(lists->uploads[0]->source, 1);
    // A list the reply does not mention is empty and is no error.
    EXPECT_TRUE(lists->calendar.empty());
}

// An HTML page is a success without data: every fetch hands on an empty result.
TEST_F(DataRetrieverTest, ASuccessWithoutDataArrivesAsAnEmptyResult) {
    http().Route("GET", "*",
                 TestHttp::Reply{200, "<!DOCTYPE html><html><body>Maintenance</body></html>"});
    int calls = 0, errors = 0;
    auto error = [&] { ++errors; };
    // Generic because the fetches deliver lists of different record types. The count matters as
    // much as the emptiness: a callback that was skipped would otherwise go unnoticed.
    auto emptyList = [&](const auto& list) {
        ++calls;
        EXPECT_TRUE(list.empty());
    };
    auto road = Road("1");
    DataRetriever::GetSegments(road, emptyList, emptyList, emptyList);
    DataRetriever::GetLandMarks(road, emptyList, emptyList, emptyList, error);
    DataRetriever::GetRiders(road, emptyList, error);
    DataRetriever::GetAllRoads(emptyList, error);
    DataRetriever::GetTPWorkouts(emptyList, error);
    DataRetriever::GetAllEvents(
        [&](std::shared_ptr<APIDef::EventData> d) {
            ++calls;
            // For the results that are objects, the receiver gets an empty one and not a null
            // pointer, so callers can read the lists directly.
            ASSERT_TRUE(d);
            EXPECT_TRUE(d->subscribed.empty() && d->upcoming.empty());
        },
        error);
    DataRetriever::GetAllWorkouts(
        [&](std::shared_ptr<APIDef::WorkoutPlansLists> l) {
            ++calls;
            ASSERT_TRUE(l);
            EXPECT_TRUE(l->library.empty());
        },
        error);
    Settle();
    // Sent after the others have settled, with the same catch-all page as its reply.
    DataRetriever::GetCompletedEvents(20, 0, emptyList, error);
    Settle();
    // Segments and landmarks make three calls each, for normal, reversed and joined. The other six
    // fetches make one each, twelve in all.
    EXPECT_EQ(calls, 3 + 3 + 1 + 1 + 1 + 1 + 1 + 1);
    EXPECT_EQ(errors, 0);
}

// A 404 inside a successful HTTP reply is final: it is logged and passed to the error callback,
// with no resend. The callback takes no arguments, so the log is where the cause can be found.
TEST_F(DataRetrieverTest, FailuresAreLoggedAndReportedWithoutDetails) {
    const std::string notFound = Envelope(404, "null", "\"no such road\"");
    for (const char* path :
         {"segment/all", "road/landmarks", "user/active-core", "roads/started", "roads/events/",
          "workouts/library", "workouts/calendar", "roads/events-upcoming"})
        http().Route("GET", path, TestHttp::Reply{200, notFound});
    int errors = 0, successes = 0;
    auto error = [&] { ++errors; };
    auto success = [&](const auto&) { ++successes; };
    auto road = Road("0");
    // Segments take no error callback, so the log line is the sole sign of this failure. It is
    // counted before the other fetches add theirs.
    DataRetriever::GetSegments(road, success, success, success);  // no error callback
    Settle();
    EXPECT_EQ(h().CountLogged("API MANAGER: NON 200 response (404)"), 1);
    DataRetriever::GetLandMarks(road, success, success, success, error);
    DataRetriever::GetRiders(road, success, error);
    DataRetriever::GetAllRoads(success, error);
    DataRetriever::GetAllEvents(success, error);
    DataRetriever::GetAllWorkouts(success, error);
    DataRetriever::GetTPWorkouts(success, error);
    // Just one paged fetch runs here, since a second one would cancel it and its error would go
    // missing from the count.
    DataRetriever::GetUpcomingEvents(20, 0, success, error);
    // Absent callbacks are skipped.
    DataRetriever::GetRiders(road, nullptr, nullptr);
    Settle();
    // Seven fetches were given the error callback. The riders fetch without callbacks makes the
    // eighth log line but no error.
    EXPECT_EQ(errors, 7);
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(h().CountLogged("API MANAGER: NON 200 response (404)"), 1 + 8);
    // The connection popup is for transport and HTTP failures; an error stated in the envelope
    // does not open it.
    EXPECT_FALSE(Popup().has_value());
}

}  // namespace
}  // namespace nolvi
