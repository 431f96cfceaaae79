// Pictures of the workouts home with its carousel and library rows, the uploads tab, and a
// workout's detail page, painted by the Qt renderer (written under the build folder).

#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/LookFaults.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "home/WorkoutFeaturedMenuItem.h"
#include "home/WorkoutsFixture.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Theme.h"

namespace nolvi::testing {
namespace {

// The initialiser runs before main, so the app is registered by the time the tests start. Nothing
// reads the value, hence maybe_unused.
[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("workouts_snapshots");

// Each page is checked in two ways: ExpectLooksRight walks its nodes for layout faults, and
// Snapshot paints it and hands the picture back, so that a test can also read its pixels.
class WorkoutsSnapshotTest : public WorkoutsTest {
protected:
    // Two frames are stepped first, so that what the caller has just changed is laid out before
    // the painting.
    QImage Snapshot(const std::string& name) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_WORKOUTS_SNAPSHOT_DIR, name);
    }
    // The assertion leaves only this helper when the page is missing, and the calling test goes
    // on. Each fault is added as its own failure, so one run reports them all.
    void ExpectLooksRight(const std::string& page) {
        Node* node = h.Find(page);
        ASSERT_TRUE(node);
        for (const auto& fault : LookFaultsUnder(*node)) ADD_FAILURE() << fault;
    }
};

TEST_F(WorkoutsSnapshotTest, TheHomeTheUploadsAndADetailPage) {
    ASSERT_NO_FATAL_FAILURE(LinkTrainingPeaks());
    calendar = json::array({LibraryWorkout(31, "Over-unders for the weekend", 3, {0.6, 1.05, 0.6}),
                            LibraryWorkout(32, "Threshold blocks", 3, {0.9, 0.5, 0.9})});
    // With a zero here the second planned workout has no figure to show: Tile1 must hide its TSS
    // chip while Tile0 keeps its own.
    calendar[1]["tss"] = 0;
    library = json::array({LibraryWorkout(11, "Sweet spot 3x12", 0, {0.55, 0.9, 0.5, 0.9, 0.5}),
                           LibraryWorkout(12, "Ramps", 0, {0.5, 0.7, 0.9, 1.1}),
                           LibraryWorkout(13, "Recovery spin", 0, {0.5})});
    library[2]["ifs"] = 0;
    library[2]["tss"] = 0;
    uploads = json::array({LibraryWorkout(21, "My own intervals", 1, {0.6, 1.2, 0.6})});
    // The key is the workout's id as text: 11 is "Sweet spot 3x12", the row opened for the detail
    // page at the end.
    workoutRoads["11"] = WorkoutRoad(1, "rs-a", "Alpine Pass");
    started =
        json::array({WorkoutRoad(1, "rs-a", "Alpine Pass"), WorkoutRoad(2, "rs-b", "Bay Loop")});
    ConnectScreenApp();
    OpenWorkouts();
    ExpectLooksRight("MobileAPP/Pages/9-0");
    // From here on this name means the picture and hides the fixture's JSON of the same name. The
    // pixel checks below read this one picture, so the page must not change until they are done.
    QImage library = Snapshot("workouts-library");
    // A row: its parts inside it, the texts left of the marks, the graph across its foot.
    Node* row = RowNamed("Sweet spot 3x12");
    ASSERT_TRUE(row);
    // World coordinates are passed straight to pixelColor below, so the checks count on one
    // picture pixel per world unit.
    const Rect r = row->WorldRect();
    const auto rect = [&](const char* part) { return row->Find(part)->WorldRect(); };
    // Touching an edge still counts as inside.
    const auto inside = [&](const Rect& a) {
        return a.x >= r.x && a.y >= r.y && a.x + a.w <= r.x + r.w && a.y + a.h <= r.y + r.h;
    };
    for (const char* part :
         {"mask", "NameTxt", "DurationTxt", "IF", "TSS", "WorkoutGraph", "Calendar", "DeleteBtn"})
        EXPECT_TRUE(inside(rect(part))) << part;
    EXPECT_LT(rect("mask").x + rect("mask").w, rect("NameTxt").x);
    EXPECT_LE(rect("DurationTxt").x + rect("DurationTxt").w, rect("IF").x);
    EXPECT_LT(rect("IF").x + rect("IF").w, rect("TSS").x);
    EXPECT_LE(rect("NameTxt").x + rect("NameTxt").w, rect("Calendar").x);
    EXPECT_LE(rect("NameTxt").y + rect("NameTxt").h, rect("IF").y);
    EXPECT_GE(rect("WorkoutGraph").y, rect("IF").y + rect("IF").h);
    // Together with the width check this bounds the side margins: in a row 300 wide the graph is
    // at least 240 and centred, leaving about 30 on each side at most.
    EXPECT_NEAR(rect("WorkoutGraph").x + rect("WorkoutGraph").w / 2, r.x + r.w / 2, 0.5f);
    EXPECT_GE(rect("WorkoutGraph").w, r.w - 60);
    // Rounded cards: the corner shows the page behind, the middle the card.
    EXPECT_TRUE(Near(library.pixelColor(int(r.x + 2), int(r.y + 2)), theme::kBackground, 8));
    EXPECT_TRUE(Near(library.pixelColor(int(r.x + r.w * 0.6f), int(r.y + 30)), theme::kSurface, 8));
    const Rect chip = rect("IF");
    // The chip is rounded too: one unit in from its corner the card shows through, while the
    // middle of its top edge has the raised colour.
    EXPECT_TRUE(Near(library.pixelColor(int(chip.x + 1), int(chip.y + 1)), theme::kSurface, 8));
    EXPECT_TRUE(Near(library.pixelColor(int(chip.x + chip.w / 2), int(chip.y + 4)),
                     theme::kSurfaceRaised, 8));
    // The tabs span the list's width; the carousel's tile its graph, chips and dots.
    const auto at = [&](const std::string& path) { return h.Find(Home(path))->WorldRect(); };
    const Rect rows = at("WorkoutsList");
    EXPECT_NEAR(at("LibraryTab").x, rows.x, 0.5f);
    EXPECT_NEAR(at("UploadsTab").x + at("UploadsTab").w, rows.x + rows.w, 0.5f);
    EXPECT_NEAR(at("UpcomingTab").x - (at("LibraryTab").x + at("LibraryTab").w), theme::kGap, 0.5f);
    const Rect tile = at("Featured/Content/Tile0");
    const Rect tileGraph = at("Featured/Content/Tile0/WorkoutGraph");
    // The graph is inset by 40 on both sides, so a tile 320 wide holds a graph of 240.
    EXPECT_NEAR(tileGraph.x - tile.x, 40, 0.5f);
    EXPECT_NEAR(tile.x + tile.w - (tileGraph.x + tileGraph.w), 40, 0.5f);
    EXPECT_LE(tileGraph.y + tileGraph.h, tile.y + tile.h);
    const Rect tileChip = at("Featured/Content/Tile0/TSS");
    EXPECT_TRUE(Near(library.pixelColor(int(tileChip.x + tileChip.w / 2), int(tileChip.y + 4)),
                     theme::kSurfaceRaised, 8));
    EXPECT_FALSE(h.IsShown(Home("Featured/Content/Tile1/TSS")));
    EXPECT_TRUE(h.IsShown(Home("Featured/Content/Tile0/TSS")));
    Node* dots = h.Find(Home("FeaturedDots"));
    ASSERT_GE(dots->Children().size(), 3u);
    // The last child is sampled as the dot of a tile that is not the current one, hence the off
    // colour. The assertion before it also keeps back() from running on an empty list.
    const Rect second = dots->Children().back()->WorldRect();
    EXPECT_TRUE(Near(library.pixelColor(int(second.x + second.w / 2), int(second.y + second.h / 2)),
                     theme::kToggleOff, 8));
    // A name too long for its line stays on it, cut by the renderer, in a tile and in a row.
    WorkoutFeaturedMenuItem& featured = *workouts().featuredMenuItemList[0].Get();
    // Kept so that the tile can get its own workout back before the next picture.
    const auto planned = featured.workout;
    // A copy, so that the long name does not reach the workout the list already holds.
    auto wide = std::make_shared<APIDef::WorkoutInfo>(*(*list().parameters.WorkoutsList)[0]);
    wide->name = "WWWW WWWW WWWW WWWW WWWW WWWW WWWW WWWW";
    featured.Setup(std::make_shared<APIDef::WorkoutInfo>(*wide));
    list().Setup(std::make_shared<OptimizedScrollViews::Workouts::WorkoutList>(
        OptimizedScrollViews::Workouts::WorkoutList{wide}));
    h.StepFrames(2);
    for (const char* part : {"Featured/Content/Tile0", "WorkoutsList"})
        for (const auto& fault : LookFaultsUnder(*h.Find(Home(part)), MeasuredTexts::Wrapping))
            ADD_FAILURE() << fault;
    // Only the tile is put back by hand. The list still holds the long name, and the row pressed
    // further down has to be found again after the tab switches.
    featured.Setup(planned);
    h.Press(Home("UploadsTab"));
    h.Advance(0.5);
    // The uploads tab belongs to the same page as the library, so the page's path is unchanged.
    ExpectLooksRight("MobileAPP/Pages/9-0");
    Snapshot("workouts-uploads");
    h.Press(Home("LibraryTab"));
    h.Advance(0.5);
    h.Press(RowNamed("Sweet spot 3x12"));
    h.Advance(1.2);
    workouts().ergSlider->SetValue(2);
    h.Advance(0.1);
    ExpectLooksRight("MobileAPP/Pages/9-1");
    Snapshot("workout-detail");
    // The name is the page's title; the figures span the page's width.
    EXPECT_FALSE(h.IsShown(Detail("Title")));
    const auto part = [&](const std::string& path) { return h.Find(Detail(path))->WorldRect(); };
    // Duration starts at the name's left edge and TSS ends at its right edge, with IF one gap
    // after Duration.
    EXPECT_NEAR(part("Duration").x, part("NameTxt").x, 0.5f);
    EXPECT_NEAR(part("TSS").x + part("TSS").w, part("NameTxt").x + part("NameTxt").w, 0.5f);
    EXPECT_NEAR(part("IF").x - (part("Duration").x + part("Duration").w), theme::kGap, 0.5f);
}

}  // namespace
}  // namespace nolvi::testing
