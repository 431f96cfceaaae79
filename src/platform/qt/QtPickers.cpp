#include "platform/qt/QtPickers.h"

#include "platform/Log.h"

namespace nolvi {

void QtPickers::PickDate(Date initial, std::function<void(bool ok, Date picked)> done) {
    Log::Info("Pickers: date asked; answered with the initial date");
    link_->Post([initial, done = std::move(done)] {
        if (done) done(true, initial);
    });
}

void QtPickers::PickTime(Time initial, std::function<void(bool ok, Time picked)> done) {
    Log::Info("Pickers: time asked; answered with the initial time");
    link_->Post([initial, done = std::move(done)] {
        if (done) done(true, initial);
    });
}

void QtPickers::PickFromList(const std::string& title, const std::vector<std::string>& options,
                             int /*preselected*/, std::function<void(bool ok, int index)> done) {
    Log::Info("Pickers: list \"" + title + "\" asked; answered with its first entry");
    const bool ok = !options.empty();
    link_->Post([ok, done = std::move(done)] {
        if (done) done(ok, 0);
    });
}

}  // namespace nolvi
