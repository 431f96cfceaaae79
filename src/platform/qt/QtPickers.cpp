/*
 * Answers date, time and list requests in one of three ways. A queued answer comes first; without
 * one, a panel is laid over the window if there is one; otherwise the initial value is taken as
 * the choice. ShowDialog holds the open panel's callback in pending_, and AnswerOpen settles it
 * from the buttons or when another panel is to open. Whichever way is taken, the result reaches
 * the caller through the dispatcher link.
 */
#include "platform/qt/QtPickers.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <utility>

#include "platform/Log.h"

namespace nolvi {

void QtPickers::AnswerOpen(bool ok) {
    // Emptied before the call, so that an answer which comes back here, or a second click, finds
    // nothing left to run.
    auto pending = std::exchange(pending_, nullptr);
    if (pending) pending(ok);
}

void QtPickers::ShowDialog(const QString& title, QWidget* content,
                           std::function<void(bool ok)> answer) {
    // One at a time: an open one is answered as cancelled first.
    AnswerOpen(false);
    // A panel laid over the app's own window, as a phone shows its pickers over the app.
    auto* panel = new QFrame(window_);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(title, panel));
    content->setParent(panel);
    layout->addWidget(content);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, panel);
    layout->addWidget(buttons);
    // The answer reads the content, so it is taken before the panel goes; a panel that goes
    // any other way (the window closed) answers as cancelled.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(answer));
    QPointer<QFrame> guard(panel);
    // Outlives the panel if the window takes the panel down. The guard is null by then and the
    // shared answer used up, so a later call only clears dialog_.
    pending_ = [this, once, guard](bool ok) {
        dialog_ = nullptr;
        if (*once) {
            auto run = std::move(*once);
            *once = nullptr;
            // Must come before the close below: the content is a child of the panel, and the
            // answer still reads the selection from it.
            run(ok);
        }
        if (guard) guard->close();
    };
    QObject::connect(buttons, &QDialogButtonBox::accepted, panel, [this] { AnswerOpen(true); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, panel, [this] { AnswerOpen(false); });
    // Reached after a normal answer as well, where the shared function is already empty. If the
    // panel was destroyed unanswered, its content is gone too, which the answers notice through
    // their QPointer.
    QObject::connect(panel, &QObject::destroyed, [once] {
        if (!*once) return;
        auto run = std::move(*once);
        *once = nullptr;
        run(false);
    });
    // Cut to the window's size and centred: a 300 by 500 panel in a 400 by 800 window sits at 50,
    // 150.
    const QSize size = panel->sizeHint().boundedTo(window_->size());
    panel->setGeometry(QRect(
        QPoint((window_->width() - size.width()) / 2, (window_->height() - size.height()) / 2),
        size));
    panel->show();
    panel->raise();
    dialog_ = panel;
}

void QtPickers::PickDate(Date initial, std::function<void(bool ok, Date picked)> done) {
    // Taken before the window is considered, so a scripted answer wins even when a panel could be
    // shown.
    const auto queued = TakeQueuedAnswer();
    if (!queued && window_) {
        Log::Info("Pickers: date asked in the window");
        auto* calendar = new QCalendarWidget;
        calendar->setSelectedDate(QDate(initial.year, initial.month, initial.day));
        QPointer<QCalendarWidget> view(calendar);
        // The answer captures a copy of the link and not this object, so it can post its result
        // without reaching back into the pickers.
        ShowDialog("Date", calendar,
                   [link = link_, view, initial, done = std::move(done)](bool ok) {
                       // Stays at the initial date if the calendar is gone, and ok then turns
                       // false. A cancel with the calendar still there passes on the date selected
                       // in it, so callers must look at ok first.
                       Date picked = initial;
                       if (view) {
                           const QDate d = view->selectedDate();
                           picked = {d.year(), d.month(), d.day()};
                       }
                       link->Post([done, ok = ok && view, picked] {
                           if (done) done(ok, picked);
                       });
                   });
        return;
    }
    Log::Info(queued ? "Pickers: date asked; answered from the script"
                     : "Pickers: date asked; answered with the initial date");
    // With neither script nor window the initial date counts as accepted, so the caller goes on as
    // if the user had pressed Ok.
    const bool ok = queued ? queued->ok : true;
    const Date date = queued ? queued->date : initial;
    link_->Post([ok, date, done = std::move(done)] {
        if (done) done(ok, date);
    });
}

void QtPickers::PickTime(Time initial, std::function<void(bool ok, Time picked)> done) {
    const auto queued = TakeQueuedAnswer();
    if (!queued && window_) {
        Log::Info("Pickers: time asked in the window");
        auto* edit = new QTimeEdit(QTime(initial.hour, initial.minute));
        QPointer<QTimeEdit> view(edit);
        ShowDialog("Time", edit, [link = link_, view, initial, done = std::move(done)](bool ok) {
            Time picked = initial;
            // Read while the panel still exists; the posted work carries only the copied values,
            // as it may run after the widget is deleted.
            if (view) picked = {view->time().hour(), view->time().minute()};
            link->Post([done, ok = ok && view, picked] {
                if (done) done(ok, picked);
            });
        });
        return;
    }
    Log::Info(queued ? "Pickers: time asked; answered from the script"
                     : "Pickers: time asked; answered with the initial time");
    const bool ok = queued ? queued->ok : true;
    const Time time = queued ? queued->time : initial;
    link_->Post([ok, time, done = std::move(done)] {
        if (done) done(ok, time);
    });
}

void QtPickers::PickFromList(const std::string& title, const std::vector<std::string>& options,
                             int preselected, std::function<void(bool ok, int index)> done) {
    const auto queued = TakeQueuedAnswer();
    const int count = static_cast<int>(options.size());
    // An empty list never opens a panel. It falls through to the range check at the end, which no
    // index can pass, and so is answered as a cancel.
    if (!queued && window_ && count > 0) {
        Log::Info("Pickers: list \"" + title + "\" asked in the window");
        auto* list = new QListWidget;
        for (const auto& option : options) list->addItem(QString::fromStdString(option));
        // A preselection outside the list is ignored here, and no row is selected on its behalf.
        if (preselected >= 0 && preselected < count) {
            list->setCurrentRow(preselected);
            list->scrollToItem(list->item(preselected), QAbstractItemView::PositionAtCenter);
        }
        QPointer<QListWidget> view(list);
        ShowDialog(QString::fromStdString(title), list,
                   [link = link_, view, count, done = std::move(done)](bool ok) {
                       const int row = view ? view->currentRow() : -1;
                       // Ok without a current row has nothing to report, so it counts as a cancel
                       // with index -1.
                       const bool chosen = ok && row >= 0 && row < count;
                       link->Post([done, chosen, index = chosen ? row : -1] {
                           if (done) done(chosen, index);
                       });
                   });
        return;
    }
    // An answer outside the list is a cancel, as a list that shows nothing can only be closed.
    int index = queued ? queued->index : (preselected >= 0 ? preselected : 0);
    // With three options and no script, a preselection of -1 becomes entry 0 and is accepted,
    // while 3 fails the range check and is reported as not ok with -1.
    const bool ok = (queued ? queued->ok : true) && index >= 0 && index < count;
    if (!ok) index = -1;
    Log::Info("Pickers: list \"" + title + "\" asked; answered " +
              (queued ? "from the script" : "with its preselected entry"));
    link_->Post([ok, index, done = std::move(done)] {
        if (done) done(ok, index);
    });
}

}  // namespace nolvi
