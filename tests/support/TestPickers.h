#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Pickers.h"
#include "platform/Platform.h"
#include "support/DispatcherLink.h"

namespace nolvi::testing {

// Native pickers answered by the test. The answer is posted to the main thread; answering a
// picker that is not open fails the test.
class TestPickers : public Pickers, public NeedsDispatcher {
public:
    enum class Kind { None, Date, Time, List };
    struct Request {
        Kind kind = Kind::None;
        Pickers::Date date;
        Pickers::Time time;
        std::string title;
        std::vector<std::string> options;
        int preselected = -1;
    };

    void PickDate(Date initial, std::function<void(bool ok, Date picked)> done) override;
    void PickTime(Time initial, std::function<void(bool ok, Time picked)> done) override;
    void PickFromList(const std::string& title, const std::vector<std::string>& options,
                      int preselected, std::function<void(bool ok, int index)> done) override;
    void SetDispatcher(Dispatcher* dispatcher) override;

    const Request& lastRequest() const { return last_; }
    int requestCount() const { return requests_; }
    // The kind of picker open now (None when none is).
    Kind open() const;

    void AnswerDate(bool ok, Date date);
    void AnswerTime(bool ok, Time time);
    void AnswerList(bool ok, int index);
    // Closes whatever picker is open, as the user dismissing it (ok = false).
    void Dismiss();

private:
    DispatcherLink link_;
    Request last_;
    int requests_ = 0;
    std::function<void(bool, Date)> dateDone_;
    std::function<void(bool, Time)> timeDone_;
    std::function<void(bool, int)> listDone_;
};

}  // namespace nolvi::testing
