#pragma once

#include <optional>
#include <string>

#include "platform/Http.h"

namespace nolvi {

class Component;

// A DELETE of one of the rider's own records (a ride, an uploaded workout). It goes around the
// web API client's queue, so it carries the session and client headers itself and a time-out
// of its own: a server that never answers cannot hold the wait overlay up.
struct WebDelete {
    static constexpr double kTimeout = 5.0;

    enum class Outcome {
        Deleted,  // the server took it
        Refused,  // the server answered, with an error status or envelope
        Failed,   // no answer: no connection, or the time-out ran out
    };

    // The request for path under the current web API; nothing without one.
    static std::optional<HttpRequest> Request(const Component& owner, const std::string& path);
    // What the reply means. why gets the HTTP status, the envelope's status or the transport
    // error for a log line.
    static Outcome Read(const HttpResponse& response, std::string* why = nullptr);
};

}  // namespace nolvi
