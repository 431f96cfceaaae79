// The desktop's pickers: a script's queued answers first; headless the initial value; with a
// window a dialog inside it that the person answers.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QWidget>

#include <optional>
#include <utility>

#include "QtTestApp.h"
#include "TestDispatcher.h"
#include "platform/qt/QtPickers.h"

namespace nolvi {
namespace {

using qttest::TestDispatcher;

// The index starts at -2 because a cancel reports -1, so an answer that never came cannot pass for
// a cancel.
struct ListAnswer {
    bool ok = false;
    int index = -2;
};

// The destructor detaches the dispatcher while both members still exist. Tests without a window
// run headless; the others call SetWindow first.
class QtPickersTest : public ::testing::Test {
protected:
    QtPickersTest() { pickers.SetDispatcher(&dispatcher); }
    ~QtPickersTest() override { pickers.SetDispatcher(nullptr); }

    // Goes through one whole request: ask, check that nothing was answered yet, run the
    // dispatcher, return the answer. It suits requests that need no person, since an open dialog
    // would not be answered by the run and the default with index -2 would come back.
    ListAnswer Ask(const std::vector<std::string>& options, int preselected) {
        std::optional<ListAnswer> answer;
        pickers.PickFromList("Weight", options, preselected, [&](bool ok, int index) {
            answer = ListAnswer{ok, index};
        });
        EXPECT_FALSE(answer.has_value()) << "answers wait for the next frame";
        dispatcher.Run();
        return answer.value_or(ListAnswer{});
    }
    // Needs an open dialog, as OpenDialog is dereferenced. The assertion ends just this helper,
    // not the calling test. After the press the answer still waits for dispatcher.Run().
    void Press(QDialogButtonBox::StandardButton which) {
        auto* box = pickers.OpenDialog()->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        box->button(which)->click();
    }

    // Declared before the pickers, so it is destroyed after them.
    TestDispatcher dispatcher;
    QtPickers pickers;
};

TEST_F(QtPickersTest, HeadlessTheScriptAnswersFirstThenThePreselectedEntry) {
    const std::vector<std::string> three = {"a", "b", "c"};
    struct Case {
        const char* what;
        std::optional<Pickers::Answer> queued;
        std::vector<std::string> options;
        int preselected;
        bool ok;
        int index;
    };
    // An index of -1 as preselection means none, and the first entry is answered. Valid indexes
    // for three entries are 0 to 2, so 3 or a scripted 5 is answered as a cancel with -1, not
    // moved to the nearest entry.
    const Case cases[] = {
        {"the preselected entry", std::nullopt, three, 2, true, 2},
        {"the first without a preselection", std::nullopt, three, -1, true, 0},
        {"an empty list is closed", std::nullopt, {}, -1, false, -1},
        {"a preselection outside the list", std::nullopt, three, 3, false, -1},
        {"the script's answer", Pickers::Answer{.index = 1}, three, 2, true, 1},
        {"the script's cancel", Pickers::Answer{.ok = false, .index = 1}, three, 2, false, -1},
        {"the script's answer outside the list", Pickers::Answer{.index = 5}, three, 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.queued) pickers.QueueAnswer(*c.queued);
        const ListAnswer a = Ask(c.options, c.preselected);
        EXPECT_EQ(a.ok, c.ok);
        EXPECT_EQ(a.index, c.index);
        // A scripted answer is used up even when it is a cancel or lies outside the list; left
        // over, it would answer the next case.
        EXPECT_EQ(pickers.QueuedAnswers(), 0u);
    }

    // Dates: the initial one, else the script's.
    std::optional<Pickers::Date> date;
    pickers.PickDate({1990, 4, 12}, [&](bool ok, Pickers::Date d) {
        if (ok) date = d;
    });
    dispatcher.Run();
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(date->day, 12);
    // Only the date is given: ok keeps its default, which counts as accepted.
    pickers.QueueAnswer({.date = {1990, 3, 5}});
    pickers.PickDate({1990, 4, 12}, [&](bool ok, Pickers::Date d) {
        if (ok) date = d;
    });
    dispatcher.Run();
    // The variable still holds April 12 from the first request, so a cancel or a lost answer would
    // fail here.
    EXPECT_EQ(date->month, 3);
    EXPECT_EQ(date->day, 5);

    // Times the same way.
    std::optional<Pickers::Time> time;
    pickers.PickTime({18, 30}, [&](bool ok, Pickers::Time t) {
        if (ok) time = t;
    });
    dispatcher.Run();
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(time->minute, 30);
    // Both parts differ from the initial 18:30, so a result of 7:05 can only come from the script.
    pickers.QueueAnswer({.time = {7, 5}});
    pickers.PickTime({18, 30}, [&](bool ok, Pickers::Time t) {
        if (ok) time = t;
    });
    dispatcher.Run();
    EXPECT_EQ(time->hour, 7);
    EXPECT_EQ(time->minute, 5);
}

TEST_F(QtPickersTest, TheWindowsDialogsForTimesDatesAndOneEntryLists) {
    QWidget window;
    window.resize(540, 960);
    window.show();
    // From here on a picker opens a dialog instead of answering by itself. The window is local to
    // the test and goes before the fixture's pickers do.
    pickers.SetWindow(&window);

    // A list of one entry is still asked; its first row can be chosen. The panel is opaque
    // over the app, its list laid out in it, and it goes once answered.
    std::optional<ListAnswer> answer;
    pickers.PickFromList("Country", {"France"}, -1, [&](bool ok, int index) {
        answer = ListAnswer{ok, index};
    });
    // A QPointer turns null when its widget is destroyed, so the test can later see the panel go
    // without touching a dead object.
    QPointer<QWidget> panel = pickers.OpenDialog();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->autoFillBackground());
    // The cast is unchecked and relies on the panel being a QFrame.
    EXPECT_NE(static_cast<QFrame*>(panel.data())->frameShape(), QFrame::NoFrame);
    auto* list = panel->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    // indexOf gives -1 for a widget the layout does not manage, so zero or more means the list is
    // placed by the layout.
    EXPECT_GE(panel->layout()->indexOf(list), 0);
    // Nothing was preselected, so the row is chosen here before OK is pressed.
    list->setCurrentRow(0);
    Press(QDialogButtonBox::Ok);
    dispatcher.Run();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->index, 0);
    // The panel need not be gone as soon as the button is pressed, so events are pumped until the
    // pointer is null.
    ASSERT_TRUE(qttest::PumpUntil([&] { return panel.isNull(); }));

    // A cancelled date is a cancel.
    std::optional<bool> dateOk;
    pickers.PickDate({1990, 4, 12}, [&](bool ok, Pickers::Date) { dateOk = ok; });
    Press(QDialogButtonBox::Cancel);
    dispatcher.Run();
    ASSERT_TRUE(dateOk.has_value());
    EXPECT_FALSE(*dateOk);

    // The time opens on the initial time; OK answers the one set, Cancel a cancel.
    std::optional<std::pair<bool, Pickers::Time>> time;
    pickers.PickTime({18, 30}, [&](bool ok, Pickers::Time t) { time = std::pair{ok, t}; });
    auto* edit = pickers.OpenDialog()->findChild<QTimeEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->time(), QTime(18, 30));
    // Differs from the initial time in hour and minute, so the answer must come from the editor.
    edit->setTime(QTime(6, 45));
    Press(QDialogButtonBox::Ok);
    dispatcher.Run();
    ASSERT_TRUE(time.has_value());
    EXPECT_TRUE(time->first);
    EXPECT_EQ(time->second.hour, 6);
    EXPECT_EQ(time->second.minute, 45);
    // Cleared so that the earlier answer cannot satisfy the check after Cancel.
    time.reset();
    pickers.PickTime({18, 30}, [&](bool ok, Pickers::Time t) { time = std::pair{ok, t}; });
    Press(QDialogButtonBox::Cancel);
    dispatcher.Run();
    ASSERT_TRUE(time.has_value());
    EXPECT_FALSE(time->first);
}

TEST_F(QtPickersTest, WithAWindowADialogInsideItAsksThePerson) {
    QWidget window;
    window.resize(540, 960);
    window.show();
    pickers.SetWindow(&window);

    // The list opens on its preselected entry; OK answers the row chosen.
    std::optional<ListAnswer> answer;
    pickers.PickFromList("Weight", {"70 kg", "71 kg", "72 kg"}, 1, [&](bool ok, int index) {
        answer = ListAnswer{ok, index};
    });
    ASSERT_NE(pickers.OpenDialog(), nullptr);
    // As a child of the window the dialog lies inside it and is no separate top-level window.
    EXPECT_EQ(pickers.OpenDialog()->parentWidget(), &window);
    auto* list = pickers.OpenDialog()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 1);
    // Run without a press: headless, this would already deliver the preselected entry.
    dispatcher.Run();
    EXPECT_FALSE(answer.has_value()) << "nothing until the person answers";
    list->setCurrentRow(2);
    Press(QDialogButtonBox::Ok);
    dispatcher.Run();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->index, 2);
    // Waits for the old dialog to go, so that the next one found is the new one.
    ASSERT_TRUE(qttest::PumpUntil([&] { return pickers.OpenDialog() == nullptr; }));

    // Cancel answers a cancel; a newer picker closes an open one as cancelled.
    answer.reset();
    pickers.PickFromList("Gender", {"Male", "Female"}, -1, [&](bool ok, int index) {
        answer = ListAnswer{ok, index};
    });
    Press(QDialogButtonBox::Cancel);
    dispatcher.Run();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    answer.reset();
    pickers.PickFromList("Gender", {"Male", "Female"}, 0, [&](bool ok, int index) {
        answer = ListAnswer{ok, index};
    });
    std::optional<std::pair<bool, Pickers::Date>> date;
    pickers.PickDate({1990, 4, 12}, [&](bool ok, Pickers::Date d) { date = std::pair{ok, d}; });
    // Delivers the cancel of the list that the date picker pushed aside. The date itself is still
    // unanswered, and its dialog stays open for the checks below.
    dispatcher.Run();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);

    // The date opens on the initial date; OK answers the one chosen.
    auto* calendar = pickers.OpenDialog()->findChild<QCalendarWidget*>();
    // Finding a calendar also shows that OpenDialog now means the newer dialog and not the closed
    // list.
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(1990, 4, 12));
    calendar->setSelectedDate(QDate(1990, 3, 5));
    Press(QDialogButtonBox::Ok);
    dispatcher.Run();
    ASSERT_TRUE(date.has_value());
    EXPECT_TRUE(date->first);
    EXPECT_EQ(date->second.month, 3);
    EXPECT_EQ(date->second.day, 5);

    // A script's answer still comes first, without a dialog.
    answer.reset();
    // Index 0 differs from the preselected 1, so the result shows which of the two was used.
    pickers.QueueAnswer({.index = 0});
    pickers.PickFromList("Gender", {"Male", "Female"}, 1, [&](bool ok, int index) {
        answer = ListAnswer{ok, index};
    });
    // The answered date dialog may still be closing, hence the wait. Had the list opened a dialog
    // of its own, nobody would answer it and the wait would run out.
    ASSERT_TRUE(qttest::PumpUntil([&] { return pickers.OpenDialog() == nullptr; }));
    dispatcher.Run();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->index, 0);
}

}  // namespace
}  // namespace nolvi
