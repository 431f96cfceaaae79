// The two road name rows, each made from its template in a test row.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "backend/WebImage.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/Text.h"
#include "roads_events/RoadElement.h"
#include "roads_events/RoadForEventSlot.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

std::string Repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(RoadNameRows, ARoadElementShowsTheNameAtItsPosition) {
    AppHarness h;
    Node& parent = *h.Find("MobileAPP");
    RoadElement& row = MakeRoadElementTemplate(parent, "TestRoadRow");
    std::vector<ScrollviewElementData> data(3);
    data[0].data["name"] = std::string("Col du Nord");
    data[1].data["name"] = 42;  // no text
    data[2].data["label"] = std::string("Not the name");
    struct Case {
        int placement;
        std::string shown;
    };
    for (const Case& c :
         std::vector<Case>{{0, "Col du Nord"}, {1, ""}, {2, ""}, {0, "Col du Nord"}, {5, ""}}) {
        row.Setup(c.placement, data);
        EXPECT_EQ(row.index, c.placement);
        EXPECT_EQ(h.TextOf(row.GetNode().Path() + "/Text"), c.shown) << c.placement;
    }
}

TEST(RoadNameRows, ASlotKeepsThirtyCharactersOfTheLabelInTheRecord) {
    AppHarness h;
    Node& parent = *h.Find("MobileAPP");
    RoadForEventSlot& slot = MakeRoadForEventSlotTemplate(parent, "TestSlot");
    struct Case {
        std::string label;
        std::string kept;
    };
    const std::string thirty = Repeat("é", 29) + "a";
    const std::vector<Case> cases = {
        {thirty, thirty},
        {thirty + "ü", thirty},
        {Repeat("ab", 20), Repeat("ab", 15)},
        {"Short", "Short"},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto road = std::make_shared<APIDef::RoadForEvent>();
        road->label = c.label;
        road->banner_url = "https://img.nolvi.test/banner" + std::to_string(n++) + ".png";
        slot.AssignRoad(road);
        EXPECT_EQ(slot.CurrentRoadAssigned, road);
        EXPECT_EQ(road->label, c.kept);
        EXPECT_EQ(h.TextOf(slot.GetNode().Path() + "/NameBand/Name"), c.kept);
        EXPECT_EQ(slot.Image->prevUrl, road->banner_url);
    }
    slot.AssignRoad(nullptr);
    EXPECT_EQ(slot.CurrentRoadAssigned, nullptr);
}

}  // namespace
}  // namespace nolvi::testing
