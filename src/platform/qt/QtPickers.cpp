#include "platform/qt/QtPickers.h"

#include "platform/Log.h"

namespace nolvi {

void QtPickers::PickDate(Date initial, std::function<void(bool ok, Date picked)> done) {
    const auto queued = TakeQueuedAnswer();
    Log::Info(queued ? "Pickers: date asked; answered from the script"
                     : "Pickers: date asked; answered with the initial date");
    const bool ok = queued ? queued->ok : true;
    const Date date = queued ? queued->date : initial;
    link_->Post([ok, date, done = std::move(done)] {
        if (done) done(ok, date);
    });
}

void QtPickers::PickTime(Time initial, std::function<void(bool ok, Time picked)> done) {
    const auto queued = TakeQueuedAnswer();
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
    // An answer outside the list is a cancel, as a list that shows nothing can only be closed.
    int index = queued ? queued->index : (preselected >= 0 ? preselected : 0);
    const bool ok = (queued ? queued->ok : true) && index >= 0 && index < count;
    if (!ok) index = -1;
    Log::Info("Pickers: list \"" + title + "\" asked; answered " +
              (queued ? "from the script" : "with its preselected entry"));
    link_->Post([ok, index, done = std::move(done)] {
        if (done) done(ok, index);
    });
}

}  // namespace nolvi
