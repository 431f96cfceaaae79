/*
 * Checks that a UnitsObject writes the unit word for its type into a Text when a frame is stepped,
 * and leaves the label alone between frames. Without a label argument it writes to the Text on its
 * own node; given one, it writes there and not to its own. The metric or imperial choice comes
 * from the flag set through PageManagerUnits.
 */
#include <gtest/gtest.h>

#include "app/PageManagerUnits.h"
#include "app/UnitsObject.h"
#include "platform/ui/Text.h"
#include "support/Harness.h"

namespace nolvi {
namespace {

// The unit system is the running app's; each test's fresh app starts metric.
class UnitsObjectTest : public ::testing::Test {
protected:
    testing::AppHarness h;
};

TEST_F(UnitsObjectTest, LabelsFollowTheFlagOnTheNextFrame) {
    struct Case {
        UnitsObject::unitType type;
        const char* metric;
        const char* imperial;
    };
    const Case cases[] = {
        {UnitsObject::unitType::Km, "km", "mi"},
        {UnitsObject::unitType::Meter, "m", "ft"},
        {UnitsObject::unitType::Weight, "kg", "lbs"},
        {UnitsObject::unitType::Speed, "km/h", "mi/h"},
    };
    std::vector<Text*> labels;
    for (const auto& c : cases) {
        NodePtr n = h.engine().CreateNode("Unit");
        labels.push_back(&n->AddComponent<Text>("?"));
        n->AddComponent<UnitsObject>(c.type);
    }
    h.StepFrames(1);
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i]->text, cases[i].metric);

    PageManagerUnits::SetImperial(true);
    EXPECT_EQ(labels[3]->text, "km/h");  // nothing changes between frames
    h.StepFrames(1);
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i]->text, cases[i].imperial);
}

TEST_F(UnitsObjectTest, DrivesTheLabelItIsGivenAndItsCopyInAClone) {
    NodePtr row = h.engine().CreateNode("Row");
    NodePtr unitNode = row->AddChild("Units");
    NodePtr labelNode = row->AddChild("Label");
    auto& label = labelNode->AddComponent<Text>("");
    // A second Text sits beside the component, so a write to the wrong label would replace "own".
    auto& ownText = unitNode->AddComponent<Text>("own");
    unitNode->AddComponent<UnitsObject>(UnitsObject::unitType::Weight, &label);

    // The clone is made before the first frame, while the label is still empty, so the "kg" found
    // in the copy was written there after cloning.
    NodePtr copy = h.engine().Instantiate(*row, nullptr);
    h.StepFrames(1);
    EXPECT_EQ(label.text, "kg");
    EXPECT_EQ(ownText.text, "own");
    EXPECT_EQ(copy->Find("Label")->GetComponent<Text>()->text, "kg");
    EXPECT_EQ(copy->Find("Units")->GetComponent<Text>()->text, "own");
}

}  // namespace
}  // namespace nolvi
