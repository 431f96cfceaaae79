/*
 * Answers HTTP requests from scripted routes and holds each outcome until the virtual clock
 * reaches its due time. Send records the request, asks the route, settles the final response and
 * stores it in pending_; Pump posts a task for each due entry, and Deliver removes the entry and
 * runs its completion. Time stands still unless the clock is moved, and nothing is delivered
 * without a Pump while a dispatcher is connected.
 */
#include "support/TestHttp.h"

#include <algorithm>
#include <cctype>

#include "platform/Log.h"
#include "platform/Url.h"
#include "support/Url.h"

namespace nolvi::testing {

namespace {
std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

TestHttp::TestHttp(std::shared_ptr<const VirtualClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<VirtualClock>()) {}

bool TestHttp::PathMatches(const std::string& pattern, const std::string& path) {
    if (!pattern.empty() && pattern.back() == '*')
        return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == path;
}

void TestHttp::Route(const std::string& method, const std::string& path, Reply reply) {
    routes_[{Upper(method), path}] = [reply = std::move(reply)](const HttpRequest&) {
        return reply;
    };
}

void TestHttp::Route(const std::string& method, const std::string& path, Handler handler) {
    routes_[{Upper(method), path}] = std::move(handler);
}

void TestHttp::Unroute(const std::string& method, const std::string& path) {
    routes_.erase({Upper(method), path});
}

void TestHttp::ClearRoutes() {
    routes_.clear();
}

TestHttp::Reply TestHttp::Answer(const HttpRequest& request) const {
    const std::string method = Upper(request.method);
    const std::string path = UrlPath(request.url);
    // An exact route that holds an empty handler is passed over, and the prefix routes get their
    // turn.
    if (auto it = routes_.find({method, path}); it != routes_.end() && it->second)
        return it->second(request);
    const Handler* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [key, handler] : routes_) {
        const auto& pattern = key.second;
        if (key.first != method || pattern.empty() || pattern.back() != '*') continue;
        if (PathMatches(pattern, path) && (!best || pattern.size() > bestLength)) {
            best = &handler;
            bestLength = pattern.size();
        }
    }
    if (best && *best) return (*best)(request);
    Reply none;
    none.status = 0;
    none.transportError = "no route: " + request.method + " " + request.url;
    return none;
}

Http::RequestId TestHttp::Send(HttpRequest request, Completion done) {
    const double now = clock_->ElapsedSeconds();
    // Recorded before the route is asked, so a handler that looks at Requests() already finds the
    // current request there.
    requests_.push_back({request, now});
    // The route is asked at send time, so a dynamic route sees the state of that moment.
    const Reply reply = Answer(request);

    auto p = std::make_shared<Pending>();
    p->done = std::move(done);
    if (!url::IsWebAddress(request.url)) {
        // As the real client does: an address the URL module refuses never goes out.
        p->response.status = 0;
        p->response.error = "invalid address";
        Log::Warning("Http: request refused: invalid address");
    } else if (!reply.transportError.empty()) {
        p->response.status = 0;
        p->response.error = reply.transportError;
    } else if (reply.body.size() > request.maxReplyBytes) {
        // As the real client does: the transfer is aborted, nothing of the body is handed over.
        p->response.status = 0;
        p->response.error = ReplyLimitError(request.maxReplyBytes);
        Log::Warning("Http: " + request.method + " " +
                     request.url.substr(0, request.url.find_first_of("?#")) +
                     " failed: " + p->response.error);
    } else {
        p->response.status = reply.status;
        p->response.body = reply.body;
    }
    p->never = reply.never;
    p->dueAt = now + std::max(0.0, reply.delay);
    const double timeout = request.timeoutSeconds;
    // The request's time-out beats a later reply: with a delay of 10 and a time-out of 5, the
    // entry falls due at now + 5 with kTimeoutError. A delay equal to the time-out still delivers
    // the reply. With a time-out of 0, a reply marked never stays pending until it is cancelled or
    // the dispatcher is taken away.
    if (timeout > 0 && (reply.never || reply.delay > timeout)) {
        // Pump skips entries marked never, so the flag must go for the time-out itself to be
        // delivered.
        p->never = false;
        p->dueAt = now + timeout;
        p->response = HttpResponse{0, {}, kTimeoutError};
    }

    std::lock_guard lock(mutex_);
    p->id = nextId_++;
    pending_[p->id] = p;
    return p->id;
}

void TestHttp::SetDispatcher(Dispatcher* dispatcher) {
    link_.Set(dispatcher);
    if (dispatcher) return;
    std::lock_guard lock(mutex_);
    pending_.clear();
}

void TestHttp::Cancel(RequestId id) {
    std::lock_guard lock(mutex_);
    // Counts only requests that were still pending; an unknown, delivered or already cancelled id
    // changes nothing.
    if (pending_.erase(id) > 0) ++cancelled_;
}

std::vector<RecordedRequest> TestHttp::RequestsTo(const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_)
        if (PathMatches(path, r.Path())) out.push_back(r);
    return out;
}

int TestHttp::CountTo(const std::string& path) const {
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(), [&](const auto& r) {
        return PathMatches(path, r.Path());
    }));
}

const RecordedRequest* TestHttp::LastTo(const std::string& path) const {
    // Searches from the newest request back. The pointer returned leads into requests_, so a later
    // Send or ClearRequests can invalidate it; copy what must outlast them.
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it)
        if (PathMatches(path, it->Path())) return &*it;
    return nullptr;
}

int TestHttp::PendingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(pending_.size());
}

void TestHttp::Pump() {
    if (!link_.Connected()) return;  // keep replies until an engine runs
    const double now = clock_->ElapsedSeconds();
    std::vector<std::shared_ptr<Pending>> due;
    {
        std::lock_guard lock(mutex_);
        // The small tolerance absorbs rounding: a due time of 0.1 + 0.2 lies just above 0.3 in
        // binary and must still count as reached at 0.3. Entries already posted are skipped, so a
        // second Pump cannot post them twice.
        for (auto& [id, p] : pending_)
            if (!p->posted && !p->never && p->dueAt <= now + 1e-6) due.push_back(p);
    }
    // Oldest due first; ids break ties in send order.
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->dueAt != b->dueAt ? a->dueAt < b->dueAt : a->id < b->id;
    });
    for (auto& p : due) {
        p->posted = true;
        // Posts the id and leaves the entry in pending_, so Cancel still works, and PendingCount
        // still includes it, until Deliver runs.
        link_.Post([this, id = p->id] { Deliver(id); });
    }
}

void TestHttp::Deliver(RequestId id) {
    std::shared_ptr<Pending> p;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(id);
        if (it == pending_.end()) return;  // cancelled after it was handed over
        p = it->second;
        pending_.erase(it);
    }
    // Runs after the lock is released and the entry is gone, so the completion may itself call
    // Send or Cancel.
    if (p->done) p->done(p->response);
}

}  // namespace nolvi::testing
