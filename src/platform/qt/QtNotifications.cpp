/*
 * Keeps local notifications in a list sorted by due time, mirrors that list to a JSON file and
 * uses one timer for the soonest entry. Construction loads the file and arms the timer; Schedule
 * and Remove change the list, save it and arm again. When the timer fires, FireDue takes out what
 * is due, saves, logs it and arms for the next. Since Arm and FireDue look only at the front, each
 * change must keep the order. Answers to callers go through the dispatcher link.
 */
#include "platform/qt/QtNotifications.h"

#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Log.h"

namespace nolvi {

namespace {

// A timer reaches at most this far ahead; a later request is looked at again then.
constexpr std::int64_t kMaxArmMillis = 3600 * 1000;
// A trigger beyond this (about ten years) is no trigger the file can hold.
constexpr double kMaxFireAfterSeconds = 10.0 * 366 * 86400;

// Names a notification in the log: id 7 with the title Tea gives #7 "Tea".
std::string Tag(const LocalNotification& n) {
    return "#" + std::to_string(n.id) + " \"" + n.title + "\"";
}

}  // namespace

QtNotifications::QtNotifications(std::filesystem::path file, std::shared_ptr<WallClock> clock)
    : file_(std::move(file)), clock_(std::move(clock)), timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { FireDue(); });
    Load();
    // Entries that fell due while the app was closed get a wait of 0, so they fire from the event
    // loop and not inside the constructor.
    Arm();
}

QtNotifications::~QtNotifications() = default;

void QtNotifications::RequestAuthorization(AuthorizationDone done) {
    Log::Info("Notifications: authorisation asked; granted");
    link_->Post([done = std::move(done)] {
        if (done) done(true, "");
    });
}

void QtNotifications::Schedule(const LocalNotification& n, ScheduleDone done) {
    std::string error;
    // Rejected before the list is touched, so a bad request leaves an older one with the same id
    // in place. The finite test comes first because NaN would pass both comparisons.
    if (!std::isfinite(n.fireAfterSeconds) || n.fireAfterSeconds < 0 ||
        n.fireAfterSeconds > kMaxFireAfterSeconds) {
        error = "the trigger is not a time from now";
    } else {
        // A request with a pending id replaces it, as the phones' services do.
        std::erase_if(pending_, [&](const Pending& p) { return p.request.id == n.id; });
        // Stored as a point in wall-clock time and not as a countdown, so that it keeps its
        // meaning across a restart: 2.5 s asked at 1,000,000 ms is due at 1,002,500.
        const auto due = clock_->UtcMillis() +
                         static_cast<std::int64_t>(std::llround(n.fireAfterSeconds * 1000));
        // The upper bound puts a request behind those with the same due time, so ties fire in the
        // order they were scheduled.
        const auto at =
            std::upper_bound(pending_.begin(), pending_.end(), due,
                             [](std::int64_t d, const Pending& p) { return d < p.dueUtcMillis; });
        pending_.insert(at, Pending{n, due});
        if (!Save()) error = "the pending notifications could not be stored";
        Log::Info("Notifications: " + Tag(n) + " scheduled in " +
                  std::to_string(static_cast<long long>(n.fireAfterSeconds)) + " s");
        Arm();
    }
    link_->Post([done = std::move(done), error] {
        if (done) done(error.empty(), error);
    });
}

void QtNotifications::Remove(int id) {
    const auto before = pending_.size();
    std::erase_if(pending_, [&](const Pending& p) { return p.request.id == id; });
    // Nothing had this id, so neither the file nor the timer needs a change.
    if (pending_.size() == before) return;
    Save();
    Log::Info("Notifications: #" + std::to_string(id) + " removed");
    Arm();
}

std::vector<QtNotifications::Pending> QtNotifications::PendingRequests() const {
    return pending_;
}

void QtNotifications::Load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;  // none stored yet (or kept in memory only)
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, text that does not parse gives a discarded value. That is not an
    // array, so an empty or broken file takes the damage path below.
    const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    bool damaged = !json.is_array();
    if (!damaged) {
        for (const auto& entry : json) {
            const auto id = entry.find("id");
            const auto title = entry.find("title");
            const auto body = entry.find("body");
            const auto icon = entry.find("smallIcon");
            const auto due = entry.find("due");
            // On an entry that is not an object, find returns end, so the lookups above may come
            // before this test. Each end check must stay ahead of the type check that dereferences
            // the iterator.
            if (!entry.is_object() || id == entry.end() || !id->is_number_integer() ||
                title == entry.end() || !title->is_string() || body == entry.end() ||
                !body->is_string() || icon == entry.end() || !icon->is_string() ||
                due == entry.end() || !due->is_number_integer()) {
                damaged = true;
                break;
            }
            // Read as 64 bits so that an id outside the range of int, such as 2147483648, is
            // noticed and not silently narrowed.
            const auto idValue = id->get<std::int64_t>();
            if (idValue < INT32_MIN || idValue > INT32_MAX) {
                damaged = true;
                break;
            }
            LocalNotification n;
            n.id = static_cast<int>(idValue);
            n.title = title->get<std::string>();
            n.body = body->get<std::string>();
            n.smallIcon = icon->get<std::string>();
            pending_.push_back(Pending{n, due->get<std::int64_t>()});
        }
    }
    if (damaged) {
        // What the file held cannot be trusted in part: start afresh rather than fire a guess.
        Log::Warning(
            "Notifications: the file of pending notifications is damaged; replaced by "
            "an empty one");
        pending_.clear();
        Save();
        return;
    }
    // The file's order is not relied on, and entries due at the same time keep the order they had
    // in it.
    std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
        return a.dueUtcMillis < b.dueUtcMillis;
    });
}

bool QtNotifications::Save() const {
    if (file_.empty()) return true;
    nlohmann::json json = nlohmann::json::array();
    for (const Pending& p : pending_)
        json.push_back({{"id", p.request.id},
                        {"title", p.request.title},
                        {"body", p.request.body},
                        {"smallIcon", p.request.smallIcon},
                        {"due", p.dueUtcMillis}});
    // Text that is not valid UTF-8 gets replacement characters; the default handler would throw
    // here.
    const std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Written aside and renamed over the file, so that a kill mid-write leaves the old list.
    QSaveFile f(QString::fromStdString(file_.string()));
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(text.data(), qint64(text.size())) != qint64(text.size()) || !f.commit()) {
        Log::Error("Notifications: cannot write the file of pending notifications");
        return false;
    }
    return true;
}

void QtNotifications::FireDue() {
    const auto now = clock_->UtcMillis();
    std::vector<Pending> due;
    while (!pending_.empty() && pending_.front().dueUtcMillis <= now) {
        due.push_back(std::move(pending_.front()));
        pending_.erase(pending_.begin());
    }
    // Saved before logging, so that an entry already taken out is not loaded and shown again at
    // the next start. A wake-up that was only a stop on the way to a distant entry finds nothing
    // due and writes nothing.
    if (!due.empty()) Save();
    for (const Pending& p : due)
        Log::Info("Notifications: " + Tag(p.request) + " shown: " + p.request.body);
    Arm();
}

void QtNotifications::Arm() {
    timer_->stop();
    if (pending_.empty()) return;
    // An overdue entry waits 0 ms. One three hours away waits 3,600,000 ms, after which FireDue
    // finds nothing due and arms again; each round reads the clock afresh, so a changed system
    // clock is noticed within an hour.
    const auto wait = std::clamp<std::int64_t>(pending_.front().dueUtcMillis - clock_->UtcMillis(),
                                               0, kMaxArmMillis);
    timer_->start(static_cast<int>(wait));
}

}  // namespace nolvi
