#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Pickers.h"
#include "platform/Platform.h"
#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

// Pickers of the desktop. An answer queued by a script is taken first. Otherwise, with a window
// set, a dialog inside that window asks the person (the list opens on its preselected entry);
// without one the picker answers on the next frame as if the initial value were confirmed (the
// preselected entry, else the first; a list without entries is cancelled).
class QtPickers : public Pickers, public NeedsDispatcher {
public:
    void PickDate(Date initial, std::function<void(bool ok, Date picked)> done) override;
    void PickTime(Time initial, std::function<void(bool ok, Time picked)> done) override;
    void PickFromList(const std::string& title, const std::vector<std::string>& options,
                      int preselected, std::function<void(bool ok, int index)> done) override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_->Set(dispatcher); }

    // The window the dialogs open in; none (or once it is gone): headless answers.
    void SetWindow(QWidget* window) { window_ = window; }
    // The dialog open now, if any (one at a time: a new one answers the last as cancelled).
    QWidget* OpenDialog() const { return dialog_; }

private:
    // Shows `content` with OK and Cancel over the window; `answer(ok)` runs once, on the frame
    // after the person closed it.
    void ShowDialog(const QString& title, QWidget* content, std::function<void(bool ok)> answer);

    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
    QPointer<QWidget> window_;
    QPointer<QWidget> dialog_;
    void AnswerOpen(bool ok);
    // Answers the open dialog and closes it.
    std::function<void(bool ok)> pending_;
};

}  // namespace nolvi
