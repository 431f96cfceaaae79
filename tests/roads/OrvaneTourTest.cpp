#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/records/RoadRecords.h"
#include "roads/OrvaneRoadsFixture.h"
#include "support/RecordedRequest.h"
#include "walk/OrvaneFlows.h"

namespace nolvi::testing {
namespace {

using walk::OrvaneRoadsTour;

// The demo's Orvane step on a scripted web API that keeps an edit and attaches road 903 to the
// library for its code.
class OrvaneTourTest : public OrvaneRoadsTest {
protected:
    void SetUp() override {
        OrvaneRoadsTest::SetUp();
        ConnectScreenApp();
        library.erase(2);  // 903 comes with its code
        auto& http = h.platform().http();
        http.Route("POST", "roads/orvane/901", [this](const HttpRequest& r) {
            RecordedRequest sent{r, 0};
            library[0]["description"] = sent.Form("description");
            return TestHttp::Reply{200, Envelope(200, "{}")};
        });
        http.Route("POST", "road/orvane/attach", [this](const HttpRequest& r) {
            RecordedRequest sent{r, 0};
            if (sent.Form("code") != OrvaneRoadsTour::kImportCode)
                return TestHttp::Reply{
                    200, R"({"status":404,"message":"Orvane road not found","timestamp":1,)"
                         R"("error_messages":"","data":null})"};
            library.push_back(OrvaneRoad(903, "Pat's Ridge", kPat, 5600, 480, 2000));
            return TestHttp::Reply{200, Envelope(200, "{}")};
        });
    }
    // Runs the tour to its end; its error text ("" on success). Its holds are real seconds, so
    // the frames run until they are over too.
    std::string Run(const std::string& code = OrvaneRoadsTour::kImportCode, double hold = 0,
                    double stageSeconds = OrvaneRoadsTour::kStageSeconds) {
        std::optional<std::string> error;
        OrvaneRoadsTour tour([&](const std::string& e) { error = e; },
                             [&](const std::string& line) {
                                 lines.push_back(line);
                                 said.push_back(std::chrono::steady_clock::now());
                             },
                             hold, OrvaneRoadsTour::kDemoRoad, code, stageSeconds);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        tour.Start();
        for (int i = 0; !error && (i < 3000 || std::chrono::steady_clock::now() < end); ++i) {
            h.Advance(0.02);
            tour.Frame();
        }
        fact = tour.Fact();
        return error.value_or("<still running>");
    }
    bool Said(const std::string& line) {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }

    std::string fact;
    std::vector<std::string> lines;
    std::vector<std::chrono::steady_clock::time_point> said;
};

TEST_F(OrvaneTourTest, SortsEditsSharesImportsAndEndsOnTheRidersRoad) {
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(fact, "Orvane roads: 2 own, shared DEMO-901, imported PAT-903-SHARE");
    EXPECT_TRUE(Said("Orvane roads: library, newest first: SALT FLATS SPRINT, LIGHTHOUSE CLIMB"));
    EXPECT_TRUE(Said("Orvane roads: sorted by length: LIGHTHOUSE CLIMB, SALT FLATS SPRINT"));
    EXPECT_TRUE(Said("Orvane roads: share code DEMO-901 on the clipboard"));
    EXPECT_TRUE(
        Said("Orvane roads: upload: new roads go to roads@nolvi.test; PAT-903-SHARE typed"));
    // Loaded again, newest first.
    EXPECT_TRUE(
        Said("Orvane roads: library with the imported road: SALT FLATS SPRINT, "
             "PAT'S RIDGE, LIGHTHOUSE CLIMB"));
    const RecordedRequest* edit = Last("roads/orvane/901");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Form("description"),
              "Up the cliff road to the lighthouse and back down along the harbour wall.");
    EXPECT_EQ(edit->Form("label"), "Lighthouse Climb");
    EXPECT_EQ(Last("road/orvane/attach")->Form("code"), "PAT-903-SHARE");
    // It ends on the rider's own road, where the next step begins.
    EXPECT_EQ(CurrentPage(), "8-2");
    EXPECT_EQ(orvane().currentM->id, 901);
    EXPECT_FALSE(PopupShown());
}

// Each page and popup stays for the snapshots before the next tap: a glance at most, the
// hold for the library, the edit, the upload section and the library with the new road.
TEST_F(OrvaneTourTest, HoldsEachPageBeforeItsNextTap) {
    const auto from = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(OrvaneRoadsTour::kImportCode, 0.3), "");
    ASSERT_EQ(said.size(), 10u);
    const auto gap = [&](std::size_t i) {
        return std::chrono::duration<double>(said[i + 1] - said[i]).count();
    };
    // Line i is said as its page shows; the next comes only after its hold.
    for (std::size_t i = 1; i + 1 < said.size(); ++i) EXPECT_GE(gap(i), 0.3) << lines[i];
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - said.back()).count(),
              2 * 0.3)
        << "the library with the new road, then the road's page it ends on, held too";
    EXPECT_GE(std::chrono::duration<double>(said.back() - from).count(), 8 * 0.3);
}

// A stage that does not come ends the step with what was missing.
TEST_F(OrvaneTourTest, AMissingRoadOrAnImportThatDoesNotShowEndsTheStep) {
    library.erase(0);  // no road 901
    EXPECT_EQ(Run(OrvaneRoadsTour::kImportCode, 0, 0.5), "road 901 is not in the library");
    EXPECT_EQ(CurrentPage(), "8-0");

    // The library fails to load again after the import: the new road never shows.
    library = json::array({OrvaneRoad(901, "Lighthouse Climb", kUuid, 12400, 310, 1000)});
    h.platform().http().Route("POST", "road/orvane/attach", [this](const HttpRequest&) {
        libraryFails = true;
        return TestHttp::Reply{200, Envelope(200, "{}")};
    });
    lines.clear();
    EXPECT_EQ(Run(OrvaneRoadsTour::kImportCode, 0, 0.5),
              "the imported road did not show in the library");
    EXPECT_FALSE(Said("Orvane roads: library with the imported road: LIGHTHOUSE CLIMB"));
}

TEST_F(OrvaneTourTest, ARefusedImportEndsTheStepWithTheServersWords) {
    EXPECT_EQ(Run("NO-SUCH-CODE"), "the import was refused: Orvane road not found");
    EXPECT_EQ(Count("road/orvane/attach"), 1);
}

// Frames before the start and after the end do nothing, and the end is reported once.
TEST_F(OrvaneTourTest, FramesOutsideTheTourDoNothing) {
    int done = 0;
    OrvaneRoadsTour tour([&](const std::string&) { ++done; }, nullptr, 0,
                         OrvaneRoadsTour::kDemoRoad, OrvaneRoadsTour::kImportCode, 0);
    h.Advance(0.1);
    tour.Frame();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(CurrentPage(), "2-0");
    tour.Start();
    h.Advance(0.1);
    tour.Frame();  // its stages are given no time: it fails at once
    tour.Frame();
    EXPECT_EQ(done, 1);
}

// What the snapshots and status lines call the pages, and the upload section.
TEST_F(OrvaneTourTest, NamesThePagesAndTheUploadSection) {
    EXPECT_EQ(walk::OrvanePageName("8-0"), "Orvane library");
    EXPECT_EQ(walk::OrvanePageName("8-1"), "Orvane edit");
    EXPECT_EQ(walk::OrvanePageName("8-2"), "Orvane detail");
    EXPECT_EQ(walk::OrvanePageName("6-2"), std::nullopt);
    OpenLibrary();
    EXPECT_FALSE(walk::OrvaneUploadShown());
    Tap(std::string(kLibrary) + "UploadButton");
    EXPECT_TRUE(walk::OrvaneUploadShown());
    PageManager::instance->JumpToPage("2", "0");
    h.Advance(1.0);
    EXPECT_FALSE(walk::OrvaneUploadShown());
}

}  // namespace
}  // namespace nolvi::testing
