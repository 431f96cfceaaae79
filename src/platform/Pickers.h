#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nolvi {

// Native pickers. A cancelled picker calls back with ok = false.
class Pickers {
public:
    struct Date {
        int year = 0, month = 0, day = 0;
    };
    struct Time {
        int hour = 0, minute = 0;
    };
    // An answer given in place of the user (the demo's script): ok false is a cancel; `index`
    // answers a list, `date` and `time` the other pickers.
    struct Answer {
        bool ok = true;
        int index = 0;
        Date date{};
        Time time{};
    };

    virtual ~Pickers() = default;
    virtual void PickDate(Date initial, std::function<void(bool ok, Date picked)> done) = 0;
    virtual void PickTime(Time initial, std::function<void(bool ok, Time picked)> done) = 0;
    // `preselected` is the option shown chosen when the list opens, -1 for none.
    virtual void PickFromList(const std::string& title, const std::vector<std::string>& options,
                              int preselected, std::function<void(bool ok, int index)> done) = 0;

    // Queues an answer for the next picker that opens, oldest first. Pickers that ask a person
    // take a queued answer first; pickers answered by a test ignore the queue.
    void QueueAnswer(Answer answer) { script_.push_back(answer); }
    std::size_t QueuedAnswers() const { return script_.size(); }

protected:
    std::optional<Answer> TakeQueuedAnswer() {
        if (script_.empty()) return std::nullopt;
        Answer next = script_.front();
        script_.pop_front();
        return next;
    }

private:
    std::deque<Answer> script_;
};

class Permissions {
public:
    virtual ~Permissions() = default;
    virtual bool Has(const std::string& permission) const = 0;
    virtual void Request(const std::string& permission, std::function<void(bool granted)> done) = 0;
};

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // Writes the current screen as a PNG file; false when it could not.
    virtual bool CaptureToPng(const std::string& path) = 0;
};

}  // namespace nolvi
