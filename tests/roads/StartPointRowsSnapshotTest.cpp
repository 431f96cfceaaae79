/*
 * Drives the roads page through three states and renders each to an image: the profile with its
 * markers, the raised panel with landmark rows, then the rider rows. In each state the page is
 * changed, the clock advanced and the snapshot taken before anything is checked. Pixel checks read
 * the image at positions taken from the live nodes' rectangles, so image and layout must belong to
 * the same state.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"
#include "qtsupport/TextFit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/QtRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Theme.h"
#include "roads/RoadsPageFixture.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapMarker.h"

namespace nolvi::testing {
namespace {

// Registration happens as a side effect of initialising this constant, before main runs the tests;
// nothing reads the value.
[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("start_point_rows_snapshots");

// The roads page with its panel raised over a drawn road: the rows and their numbered markers.
class StartPointRowsSnapshotTest : public RoadsPageTest {
protected:
    QImage Snapshot(const std::string& name) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_ROWS_SNAPSHOT_DIR, name);
    }
    // Every shown text of the rows that does not fit its box.
    std::vector<std::string> Misfits() {
        // Empty and hidden texts are skipped, so a row's unused labels cannot count as misfits.
        std::vector<std::string> out;
        for (LocationMenuItem* row : Rows())
            for (const Text* text : row->GetNode().GetComponentsInChildren<Text>())
                if (!text->text.empty() && text->GetNode().ActiveInHierarchy())
                    if (auto misfit = TextMisfit(*text)) out.push_back(*misfit);
        return out;
    }
    static QColor Centre(const QImage& image, const Node& node) {
        const Rect r = node.WorldRect();
        return image.pixelColor(int(r.x + r.w / 2), int(r.y + r.h / 2));
    }
};

TEST_F(StartPointRowsSnapshotTest, RowsAndTheirMarkersOverTheProfile) {
    landmarks["normal"].push_back(
        {{"name", "Alpe Meadows"}, {"section", "300"}, {"direction", "0"}});
    ConnectScreenApp();
    // The node file goes in before the road is opened, so the views can draw and the markers be
    // placed within the half second that follows.
    PutRoadNodes(page(), "road_1", "0");
    Open("srv-a");
    h.Advance(0.5);
    // The panel down: the profile with its numbered markers.
    QImage image = Snapshot("start-point-markers");
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    for (LocationMenuItem* row : rows) {
        SCOPED_TRACE(row->Name());
        const Node& marker = row->elevMarker->GetNode();
        ASSERT_TRUE(marker.ActiveInHierarchy());
        // World units serve directly as image pixels: a marker at x 100, y 40 and 30 high is
        // sampled at (105, 55).
        const Rect r = marker.WorldRect();
        // The pin's edge, clear of its number.
        const QColor pin = image.pixelColor(int(r.x + 5), int(r.y + r.h / 2));
        EXPECT_TRUE(Near(pin, row == rows[0] ? PageManager::instance->markerSelectedColor
                                             : PageManager::instance->markerUnselectedColor))
            << pin.name().toStdString();
    }

    page().DisplayLocationPanel(false);
    h.Advance(0.5);
    image = Snapshot("start-point-rows");
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // texts that do not fit.
    EXPECT_EQ(Misfits(), std::vector<std::string>{});
    rows = Rows();  // the list was fetched again
    ASSERT_EQ(rows.size(), 4u);
    // Chosen and plain rows apart; the reversed landmark's arrow points back.
    EXPECT_TRUE(rows[1]->DirectionImage->flipHorizontal);
    // Both rows are sampled at the same offset, 300 across and 8 down from their corner, so the
    // two colours compare like with like.
    EXPECT_TRUE(Near(image.pixelColor(int(rows[1]->GetNode().WorldRect().x + 300),
                                      int(rows[1]->GetNode().WorldRect().y + 8)),
                     Color::Rgb(30, 40, 55)));
    EXPECT_TRUE(Near(image.pixelColor(int(rows[0]->GetNode().WorldRect().x + 300),
                                      int(rows[0]->GetNode().WorldRect().y + 8)),
                     PageManager::instance->buttonSelectedColor));

    page().DisplayRiderPanel();
    h.Advance(0.5);
    image = Snapshot("start-point-rows-riders");
    EXPECT_EQ(Misfits(), std::vector<std::string>{});
    // Stops the test here if the list is empty, since the next line indexes its first row.
    ASSERT_FALSE(Rows().empty());
    EXPECT_TRUE(Rows()[0]->flag->GetNode().ActiveInHierarchy());
}

}  // namespace
}  // namespace nolvi::testing
