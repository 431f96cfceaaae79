/*
 * Drives a KeptRowsList inside a scroll view and checks which rows it asks for, when it asks, and
 * which nodes it keeps. The fixture's make callback notes the index in made and then adds a named
 * child to the content node, so a test can compare the calls with the rows the list reports and
 * with the children that are really there. Where scrolling, activation or removal has to take
 * effect, frames are stepped before the result is read.
 */
#include <string>
#include <vector>

#include "platform/ui/Layout.h"
#include "platform/ui/ScrollRect.h"
#include "roads/EventListsFixture.h"
#include "roads_events/EventListsScene.h"
#include "roads_events/KeptRowsList.h"

namespace nolvi::testing {
namespace {

// The list alone, in a view 300 high, with rows of 100 and 200 in turn, 10 apart.
class KeptRowsListTest : public EventListsTest {
protected:
    void SetUp() override {
        EventListsTest::SetUp();
        host_->SetTopLeftRect({40, 200, 1000, 300});
        NodePtr view = event_lists::BuildListView(Host(), "List");
        list_ = &view->AddComponent<KeptRowsList>();
        list().spacing = 10;
        list().heightOf = [](int i) { return i % 2 ? 200.f : 100.f; };
        list().make = [this](Node& content, int index) {
            // Noted before onMake runs, so if onMake makes the list ask for more rows, their
            // indices still land after this one.
            made.push_back(index);
            if (onMake) onMake(index);
            return content.AddChild("Row" + std::to_string(index));
        };
    }
    KeptRowsList& list() { return *list_.Get(); }
    Node& Content() { return *list().Scroll()->Content(); }
    int ContentRows() {
        int n = 0;
        // A destroyed child may still be in the child list, so it is left out of the count.
        for (const NodePtr& c : Content().Children()) n += c->IsDestroyed() ? 0 : 1;
        return n;
    }

    Ref<KeptRowsList> list_;
    std::vector<int> made;
    std::function<void(int)> onMake;
};

TEST_F(KeptRowsListTest, RowsAreMadeAsTheyComeIntoViewAndKeepTheirIndex) {
    list().SetCount(10);
    // Rows 0 (0-100) and 1 (110-310) reach into the view; row 2 starts at 320.
    EXPECT_EQ(made, (std::vector<int>{0, 1}));
    EXPECT_EQ(list().Count(), 10);
    // Five even rows of 100, five odd rows of 200 and nine gaps of 10 give 1590, although two rows
    // exist so far.
    EXPECT_EQ(Content().sizeDelta.y, 5 * 100 + 5 * 200 + 9 * 10);
    Node* first = list().RowFor(0);
    Node* second = list().RowFor(1);
    ASSERT_TRUE(first && second);
    const Rect view = list().Scroll()->ViewRect();
    EXPECT_EQ(second->WorldRect(), (Rect{view.x, view.y + 110, view.w, 200}));
    EXPECT_EQ(first->WorldRect(), (Rect{view.x, view.y, view.w, 100}));
    EXPECT_EQ(list().RowFor(2), nullptr);
    EXPECT_EQ(list().RowFor(-1), nullptr);
    EXPECT_EQ(list().RowFor(10), nullptr);
    EXPECT_FLOAT_EQ(list().NormalizedPosition(), 1);

    // Dragged to the bottom: the last rows are made, the first keep their nodes.
    h.Drag(std::string("MobileAPP/") + kHost + "/List", {0, -2000});
    h.StepFrames(2);
    EXPECT_FLOAT_EQ(list().NormalizedPosition(), 0);
    ASSERT_NE(list().RowFor(9), nullptr);
    // Row 9 is odd and so 200 high; its lower edge has to meet the view's lower edge.
    EXPECT_EQ(list().RowFor(9)->WorldRect().y + 200, view.y + view.h);
    EXPECT_EQ(list().RowFor(0), first);
    EXPECT_EQ(made.back(), 9);
    EXPECT_EQ(std::count(made.begin(), made.end(), 0), 1);
    EXPECT_EQ(list().RowNodeCount(), std::size_t(ContentRows()));
    list().Scroll()->SetVerticalNormalizedPosition(0.5f);
    h.StepFrames(2);
    EXPECT_NEAR(list().NormalizedPosition(), 0.5f, 0.01f);
}

TEST_F(KeptRowsListTest, ACountChangeKeepsTheRowsBelowItAndClearDropsAll) {
    list().SetCount(3);
    Node* first = list().RowFor(0);
    // Rows 0 and 1 had been made; row 0 must keep its node while row 1 goes.
    list().SetCount(1);
    h.StepFrames(1);
    EXPECT_FLOAT_EQ(list().NormalizedPosition(), 1);  // every row fits
    EXPECT_EQ(list().RowFor(0), first);
    EXPECT_EQ(list().RowFor(1), nullptr);
    EXPECT_EQ(ContentRows(), 1);
    EXPECT_EQ(Content().sizeDelta.y, 100);
    list().SetCount(0);
    EXPECT_EQ(list().Count(), 0);
    list().SetCount(2);
    // No frame passes between SetCount and Clear, so the frames below would show any row still
    // waiting to be made.
    list().Clear();
    EXPECT_EQ(Content().sizeDelta.y, 0);
    h.StepFrames(1);
    EXPECT_EQ(list().Count(), 0);
    EXPECT_EQ(list().RowNodeCount(), 0u);
    EXPECT_EQ(ContentRows(), 0);
    h.StepFrames(1);
    EXPECT_EQ(ContentRows(), 0);  // nothing made again
}

// A make callback that grows the list does not make any row twice.
TEST_F(KeptRowsListTest, AMakeCallbackThatGrowsTheListMakesEachRowOnce) {
    onMake = [this](int index) {
        // Growing on index 0 alone ends the recursion: the count goes from 1 to 2, and row 1 adds
        // nothing.
        if (index == 0) list().SetCount(list().Count() + 1);
    };
    list().SetCount(1);
    h.StepFrames(1);
    EXPECT_EQ(list().Count(), 2);
    EXPECT_EQ(made, (std::vector<int>{0, 1}));
    EXPECT_EQ(ContentRows(), 2);
}

TEST_F(KeptRowsListTest, AHiddenListMakesNoRowsUntilShown) {
    list().GetNode().SetActive(false);
    list().SetCount(4);
    EXPECT_TRUE(made.empty());
    list().GetNode().SetActive(true);
    h.StepFrames(1);
    EXPECT_EQ(made, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace nolvi::testing
