/*
 * Stands in for native pickers by keeping the caller's callback until the test answers. A stored
 * callback is what marks a picker as open: the Pick methods fill a slot for their kind, and the
 * Answer methods empty it and post the callback with the result. last_ describes the latest
 * request and stays readable after the answer.
 */
#include "support/TestPickers.h"

#include <gtest/gtest.h>

namespace nolvi::testing {

void TestPickers::PickDate(Date initial, std::function<void(bool ok, Date picked)> done) {
    ++requests_;
    last_ = Request{Kind::Date, initial, {}, {}, {}, -1};
    // A second PickDate before an answer replaces the first callback, which is then not called.
    dateDone_ = std::move(done);
}

void TestPickers::PickTime(Time initial, std::function<void(bool ok, Time picked)> done) {
    ++requests_;
    last_ = Request{Kind::Time, {}, initial, {}, {}, -1};
    timeDone_ = std::move(done);
}

void TestPickers::PickFromList(const std::string& title, const std::vector<std::string>& options,
                               int preselected, std::function<void(bool ok, int index)> done) {
    ++requests_;
    last_ = Request{Kind::List, {}, {}, title, options, preselected};
    listDone_ = std::move(done);
}

void TestPickers::SetDispatcher(Dispatcher* dispatcher) {
    link_.Set(dispatcher);
    if (dispatcher) return;
    // Forgetting the callbacks also makes open() return None.
    dateDone_ = nullptr;
    timeDone_ = nullptr;
    listDone_ = nullptr;
}

TestPickers::Kind TestPickers::open() const {
    if (dateDone_) return Kind::Date;
    if (timeDone_) return Kind::Time;
    if (listDone_) return Kind::List;
    return Kind::None;
}

void TestPickers::AnswerDate(bool ok, Date date) {
    if (!dateDone_) {
        ADD_FAILURE() << "TestPickers::AnswerDate: no date picker is open";
        return;
    }
    // The exchange empties the slot while the task is being built, so the picker counts as closed
    // at once and a second answer fails the test.
    link_.Post([done = std::exchange(dateDone_, nullptr), ok, date] { done(ok, date); });
}

void TestPickers::AnswerTime(bool ok, Time time) {
    if (!timeDone_) {
        ADD_FAILURE() << "TestPickers::AnswerTime: no time picker is open";
        return;
    }
    link_.Post([done = std::exchange(timeDone_, nullptr), ok, time] { done(ok, time); });
}

void TestPickers::AnswerList(bool ok, int index) {
    if (!listDone_) {
        ADD_FAILURE() << "TestPickers::AnswerList: no list picker is open";
        return;
    }
    link_.Post([done = std::exchange(listDone_, nullptr), ok, index] { done(ok, index); });
}

void TestPickers::Dismiss() {
    // A dismissed date or time picker hands back the value in last_; a list hands back index -1.
    if (dateDone_) AnswerDate(false, last_.date);
    if (timeDone_) AnswerTime(false, last_.time);
    if (listDone_) AnswerList(false, -1);
}

}  // namespace nolvi::testing
