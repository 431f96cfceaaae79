#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Http.h"
#include "platform/Platform.h"
#include "support/DispatcherLink.h"
#include "support/RecordedRequest.h"
#include "support/VirtualClock.h"

namespace nolvi::testing {

// A scripted HTTP peer on the virtual clock. Requests are answered by routes on (method, path);
// a reply is handed to the dispatcher by Pump once its delay has passed, so completions run at
// the start of a frame on the main thread, as on the device.
class TestHttp : public Http, public NeedsDispatcher {
public:
    // A constructor rather than an aggregate, so that short forms such as Reply{404, "x"}
    // compile without missing-initializer warnings.
    struct Reply {
        Reply(int httpStatus = 200, std::string replyBody = {}, std::string error = {},
              double after = 0, bool noReply = false)
            : status(httpStatus),
              body(std::move(replyBody)),
              transportError(std::move(error)),
              delay(after),
              never(noReply) {}
        static Reply Error(std::string text) { return Reply(0, {}, std::move(text)); }
        static Reply Never() { return Reply(0, {}, {}, 0, true); }
        // The same reply, arriving `seconds` after the send.
        Reply After(double seconds) const {
            Reply r = *this;
            r.delay = seconds;
            return r;
        }

        int status = 200;
        std::string body;
        std::string transportError;  // when set: no reply arrived (status 0), this error text
        double delay = 0;            // virtual seconds after the send
        bool never = false;          // no reply at all (until the request's own time-out)
    };
    using Handler = std::function<Reply(const HttpRequest&)>;
    // Error text of a request whose own time-out ran out before its reply.
    static constexpr const char* kTimeoutError = "Operation timed out";

    // Without a clock the client keeps one of its own (for tests of a single component).
    explicit TestHttp(std::shared_ptr<const VirtualClock> clock = nullptr);

    RequestId Send(HttpRequest request, Completion done) override;
    void Cancel(RequestId id) override;
    // When the engine goes, its pending requests go with it (their completions belong to it).
    void SetDispatcher(Dispatcher* dispatcher) override;

    // `path` is the URL's path without the leading "/" and the query, matched exactly; a path
    // ending in "*" matches every path with that prefix (the longest prefix wins, an exact route
    // beats any prefix). A later route for the same method and path replaces the earlier one.
    // Unrouted requests fail at once with "no route: METHOD URL".
    void Route(const std::string& method, const std::string& path, Reply reply);
    void Route(const std::string& method, const std::string& path, Handler handler);
    void Unroute(const std::string& method, const std::string& path);
    void ClearRoutes();

    // Everything sent, in order (unrouted and cancelled requests included).
    const std::vector<RecordedRequest>& Requests() const { return requests_; }
    // Requests whose path matches (same rule as routes, "*" suffix allowed).
    std::vector<RecordedRequest> RequestsTo(const std::string& path) const;
    int CountTo(const std::string& path) const;
    // The latest request to the path, or nullptr.
    const RecordedRequest* LastTo(const std::string& path) const;
    void ClearRequests() { requests_.clear(); }

    // Requests still waiting for their reply to be delivered.
    int PendingCount() const;
    int CancelledCount() const { return cancelled_; }

    // Hands every reply that is due on the virtual clock to the dispatcher, oldest first.
    void Pump();

private:
    struct Pending {
        RequestId id = 0;
        double dueAt = 0;
        bool never = false;
        HttpResponse response;
        Completion done;
        bool posted = false;
    };
    static bool PathMatches(const std::string& pattern, const std::string& path);
    Reply Answer(const HttpRequest& request) const;
    void Deliver(RequestId id);

    std::shared_ptr<const VirtualClock> clock_;
    DispatcherLink link_;
    std::map<std::pair<std::string, std::string>, Handler> routes_;
    std::vector<RecordedRequest> requests_;
    mutable std::mutex mutex_;  // guards pending_ (completions may be cancelled from anywhere)
    std::map<RequestId, std::shared_ptr<Pending>> pending_;
    RequestId nextId_ = 1;
    int cancelled_ = 0;
};

}  // namespace nolvi::testing
