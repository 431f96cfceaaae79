/*
 * Checks how a row of the end-of-ride summary takes its texts from keyed row data. The fixture
 * builds one inactive template with three labels, and the tests instantiate it, activate the copy
 * and compare its texts joined by bars. Setup is tried both on a shown row and before the first
 * activation, because activating a row also touches its texts.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "app/App.h"
#include "platform/Engine.h"
#include "platform/ui/Text.h"
#include "ride/EndRideSegmentElement.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

ScrollviewElementData Row(const std::string& name, const std::string& time) {
    ScrollviewElementData row;
    row.data["name"] = name;
    row.data["time"] = time;
    return row;
}

// A segment row template: its three texts, each with something in it.
class EndRideSegmentElementTest : public ::testing::Test {
protected:
    EndRideSegmentElementTest() {
        tmpl = h.app().Root().AddChild("RowTemplate");
        element = &tmpl->AddComponent<EndRideSegmentElement>();
        element->nameLabel = &Label("Name", "name?");
        element->time = &Label("Time", "time?");
        element->rank = &Label("Rank", "rank?");
        // Switched off only after the labels are attached; Copy therefore has to activate what it
        // instantiates.
        tmpl->SetActive(false);
    }
    Text& Label(const char* name, const char* text) {
        // The component's address is kept in the element after this returns, so the label must
        // stay a child of the template.
        auto& label = tmpl->AddChild(name)->AddComponent<Text>();
        label.text = text;
        return label;
    }
    // A shown copy of the template, as the summary's list makes its rows.
    EndRideSegmentElement& Copy() {
        NodePtr copy = h.app().Instantiate(*tmpl, &h.app().Root());
        copy->SetActive(true);
        h.StepFrames(1);
        return *copy->GetComponent<EndRideSegmentElement>();
    }
    static std::string Texts(const EndRideSegmentElement& row) {
        return row.nameLabel.Get()->text + "|" + row.time.Get()->text + "|" + row.rank.Get()->text;
    }

    AppHarness h;
    NodePtr tmpl;
    EndRideSegmentElement* element = nullptr;
};

TEST_F(EndRideSegmentElementTest, ACopyStartsEmptyWithItsOwnTexts) {
    EndRideSegmentElement& row = Copy();
    EXPECT_EQ(Texts(row), "||");
    EXPECT_EQ(Texts(*element), "name?|time?|rank?") << "the template keeps its texts";
    // The parent check shows that the copy's references point at its own labels and not at the
    // template's, which equal texts alone could not prove.
    for (const Ref<Text>* label : {&row.nameLabel, &row.time, &row.rank})
        EXPECT_EQ(label->Get()->GetNode().Parent(), &row.GetNode());
}

// Setup fills a row from the data at its place; a place outside the data keeps what the row
// had; the texts Setup filled before the row is first shown stay.
TEST_F(EndRideSegmentElementTest, SetupFillsOnlyFromTheDataAtItsPlace) {
    const std::vector<ScrollviewElementData> data = {Row("Col sprint", "00:11:40"),
                                                     Row("Descent", "-")};
    struct Case {
        int placement;
        const char* texts;
        const char* elemName;
    };
    const Case cases[] = {
        {0, "Col sprint|00:11:40|", "Col sprint"},
        {1, "Descent|-|", "Descent"},
        {2, "Descent|-|", "Descent"},
        {-1, "Descent|-|", "Descent"},
    };
    // One row serves all the cases, so their order matters: placements 2 and -1 lie outside the
    // two entries and must still show what placement 1 left, while index takes the new value
    // regardless.
    EndRideSegmentElement& row = Copy();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        row.Setup(c.placement, data);
        EXPECT_EQ(Texts(row), c.texts);
        EXPECT_EQ(row.index, c.placement);
        EXPECT_EQ(row.elem.Text("name"), c.elemName);
    }

    NodePtr unshown = h.app().Instantiate(*tmpl, &h.app().Root());
    auto& early = *unshown->GetComponent<EndRideSegmentElement>();
    // Setup runs before activation here; if the first activation emptied the labels afterwards,
    // the result would be "||".
    early.Setup(1, data);
    unshown->SetActive(true);
    h.StepFrames(1);
    EXPECT_EQ(Texts(early), "Descent|-|");
}

TEST_F(EndRideSegmentElementTest, RowDataTextIsEmptyForAMissingKeyOrAnotherType) {
    ScrollviewElementData row = Row("Col", "1");
    // A number under a key must read as empty text, not as "3".
    row.data["count"] = 3;
    EXPECT_EQ(row.Text("name"), "Col");
    EXPECT_EQ(row.Text("count"), "");
    EXPECT_EQ(row.Text("missing"), "");
}

}  // namespace
}  // namespace nolvi::testing
