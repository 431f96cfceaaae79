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

// Joins n copies of piece, so n counts pieces and not bytes: 29 times "é" is 29 characters but 58
// bytes in UTF-8. Zero or a negative n gives an empty string.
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
    // The placements go from a filled row to two without a usable name and back, so text left over
    // from the row before would be seen. Position 5 lies past the three entries: the row must take
    // the index all the same and show nothing.
    for (const Case& c :
         std::vector<Case>{{0, "Col du Nord"}, {1, ""}, {2, ""}, {0, "Col du Nord"}, {5, ""}}) {
        row.Setup(c.placement, data);
        EXPECT_EQ(row.index, c.placement);
        EXPECT_EQ(row.lastIndex, c.placement);
        EXPECT_EQ(h.TextOf(row.GetNode().Path() + "/Text"), c.shown) << c.placement;
    }
    // The last Setup, at 5, found no entry and blanked only the label; elem still holds the entry
    // from the fourth case, placement 0.
    EXPECT_EQ(row.elem.Text("name"), "Col du Nord");  // the last row in range
    // A copy of the template shows its own name.
    NodePtr copy = h.app().Instantiate(row.GetNode(), &parent);
    copy->SetName("CopiedRoadRow");
    copy->GetComponent<RoadElement>()->Setup(2, data);
    EXPECT_EQ(h.TextOf(copy->Path() + "/Text"), "");
    // The template is blank because of its own last Setup at 5. Filling the copy next must leave
    // it so, and blanking the template after that must leave the copy's name.
    EXPECT_EQ(h.TextOf(row.GetNode().Path() + "/Text"), "");
    copy->GetComponent<RoadElement>()->Setup(0, data);
    EXPECT_EQ(h.TextOf(copy->Path() + "/Text"), "Col du Nord");
    row.Setup(1, data);
    EXPECT_EQ(h.TextOf(copy->Path() + "/Text"), "Col du Nord");
}

// The cut is made in the shared road record itself, not just in the label on screen, so the test
// reads both after each assignment.
TEST(RoadNameRows, ASlotKeepsThirtyCharactersOfTheLabelInTheRecord) {
    AppHarness h;
    Node& parent = *h.Find("MobileAPP");
    RoadForEventSlot& slot = MakeRoadForEventSlotTemplate(parent, "TestSlot");
    struct Case {
        std::string label;
        std::string kept;
    };
    // 30 characters but 59 bytes: a cut that counted bytes would already shorten the first case,
    // or split an "é" in two.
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
        // Each case has its own address, banner0 to banner3, so the check on prevUrl cannot pass
        // on the picture of the case before.
        road->banner_url = "https://img.nolvi.test/banner" + std::to_string(n++) + ".png";
        slot.AssignRoad(road);
        EXPECT_EQ(slot.CurrentRoadAssigned, road);
        EXPECT_EQ(road->label, c.kept);
        EXPECT_EQ(h.TextOf(slot.GetNode().Path() + "/NameBand/Name"), c.kept);
        EXPECT_EQ(slot.Image->prevUrl, road->banner_url);
    }
    slot.AssignRoad(nullptr);
    EXPECT_EQ(slot.CurrentRoadAssigned, nullptr);
    // The name band lies over the banner's foot, inside the slot.
    const Rect box = slot.GetNode().WorldRect();
    const Rect band = h.Find(slot.GetNode().Path() + "/NameBand")->WorldRect();
    EXPECT_GE(band.x, box.x);
    EXPECT_LE(band.x + band.w, box.x + box.w);
    EXPECT_NEAR(band.y + band.h, box.y + box.h, 0.5);
    // A copy shows its own road in its own name and picture.
    NodePtr copy = h.app().Instantiate(slot.GetNode(), &parent);
    auto* other = copy->GetComponent<RoadForEventSlot>();
    auto road = std::make_shared<APIDef::RoadForEvent>();
    road->label = "Copied";
    road->banner_url = "https://img.nolvi.test/copied.png";
    other->AssignRoad(road);
    EXPECT_EQ(other->Name->text, "Copied");
    // The copy's pointers must lead to the nodes below the copy. If they still led to the
    // template's nodes, the text check above would pass while the wrong slot changed.
    EXPECT_EQ(&other->Name->GetNode(), copy->Find("NameBand/Name"));
    EXPECT_EQ(&other->Image->GetNode(), copy->Find("Banner"));
    EXPECT_NE(slot.Name->text, "Copied");
}

}  // namespace
}  // namespace nolvi::testing
