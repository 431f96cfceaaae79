// The snapshots of a run: one for each change a rider would notice, at most one a second, the
// later state of two changes within a second, and one a few seconds into a ride.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/Engine.h"
#include "platform/qt/QtRenderer.h"
#include "platform/qt/QtSnapshots.h"
#include "platform/qt/QtWallClock.h"

namespace nolvi::qttest {
namespace {

using View = QtSnapshots::View;

// A view by its parts, the ones left out as nothing shown.
View Shows(std::string page, std::string overlay = "", bool riding = false, int sensors = 0) {
    return View{std::move(page), std::move(overlay), riding, sensors};
}

Platform ClockOnly() {
    Platform p;
    p.wallClock = std::make_shared<QtWallClock>();
    return p;
}

class QtSnapshotsTest : public ::testing::Test {
protected:
    // The files written so far, in order, without their folder.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder_.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder_;
    Engine engine_{ClockOnly()};
    QtRenderer renderer_{engine_};
    QtSnapshots shots_{renderer_, folder_.Path()};
};

TEST_F(QtSnapshotsTest, EachChangeARiderWouldNoticeWritesOneNamedByWhatItShows) {
    const View login = Shows("login"), home = Shows("Home"), panel = Shows("Home", "side panel"),
               popup = Shows("Home", "popup No Screen app"), riding = Shows("Riding"),
               oneSensor = Shows("Riding", "", false, 1), inRide = Shows("Riding", "", true, 1),
               left = Shows("Home", "", false, 1);
    struct Step {
        View view;
        double at;
        const char* writes;  // "" for none
    };
    const Step steps[] = {
        {login, 0, "0001-login.png"},
        {login, 3, ""},  // nothing changed
        {home, 3.5, "0002-home.png"},
        {panel, 5, "0003-home-side-panel.png"},
        {home, 6, "0004-home.png"},
        {popup, 7, "0005-home-popup-no-screen-app.png"},
        {riding, 8, "0006-riding.png"},
        {oneSensor, 9, "0007-riding-1-sensors.png"},
        {inRide, 10, "0008-riding-in-ride.png"},
        {inRide, 14.9, ""},
        {inRide, 15, "0009-riding-in-ride-after-5-s.png"},
        {inRide, 30, ""},  // once a ride
        {left, 31, "0010-home.png"},
    };
    std::size_t files = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        shots_.Observe(step.view, step.at);
        const auto names = Files();
        if (*step.writes) {
            ASSERT_EQ(names.size(), files + 1);
            EXPECT_EQ(names.back(), step.writes);
        }
        EXPECT_EQ(names.size(), files + (*step.writes ? 1 : 0));
        files = names.size();
    }
    EXPECT_EQ(shots_.Count(), 10);
}

TEST_F(QtSnapshotsTest, ChangesWithinASecondWriteOneThenTheLaterStateWhenTheSecondEnds) {
    const View home = Shows("Home"), panel = Shows("Home", "side panel"),
               screens = Shows("Screen Apps"), roads = Shows("Roads");
    shots_.Observe(home, 10);
    shots_.Observe(panel, 10.3);  // within the second: waits
    shots_.Observe(screens, 10.6);
    shots_.Observe(screens, 10.99);
    EXPECT_EQ(Files(), std::vector<std::string>{"0001-home.png"});
    shots_.Observe(screens, 11);
    EXPECT_EQ(Files(), (std::vector<std::string>{"0001-home.png", "0002-screen-apps.png"}));

    // A change the run ends on is not lost to the gap.
    shots_.Observe(roads, 11.2);
    shots_.Flush(roads);
    shots_.Flush(roads);
    EXPECT_EQ(Files(), (std::vector<std::string>{"0001-home.png", "0002-screen-apps.png",
                                                 "0003-roads.png"}));
    // ... and the gap counts from the flushed one.
    shots_.Observe(home, 11.9);
    EXPECT_EQ(Files().size(), 3u);
}

TEST_F(QtSnapshotsTest, ARideLeftBeforeItsFifthSecondHasNoExtraSnapshot) {
    shots_.Observe({"Riding", "", true}, 0);
    shots_.Observe({"Riding", "", false}, 2);
    shots_.Observe({"Riding", "", false}, 6);
    EXPECT_EQ(Files(), (std::vector<std::string>{"0001-riding-in-ride.png", "0002-riding.png"}));
    // A first view before any page.
    EXPECT_EQ(QtSnapshots::Label({}, {}), "start");
}

// Names from the scene become plain file names, whatever they hold; a folder that is not there
// yet is made.
TEST_F(QtSnapshotsTest, LabelsBecomePlainFileNamesInAFolderMadeForThem) {
    const std::pair<std::string, std::string> cases[] = {
        {"Screen Apps", "screen-apps"},
        {"zebra 0-9 Z", "zebra-0-9-z"},
        {"  ../A//b  ", "a-b"},
        {"", "screen"},
        {std::string(60, 'z'), std::string(48, 'z')},
    };
    for (const auto& [label, file] : cases) EXPECT_EQ(QtSnapshots::FileLabel(label), file) << label;
    QtSnapshots nested(renderer_, folder_.Path() / "new" / "shots");
    EXPECT_EQ(nested.Take("Home").filename(), "0001-home.png");
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "new" / "shots" / "0001-home.png"));
}

}  // namespace
}  // namespace nolvi::qttest
