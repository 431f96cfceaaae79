#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nolvi {

using HeaderList = std::vector<std::pair<std::string, std::string>>;
using FormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";  // GET, POST or DELETE
    std::string url;
    HeaderList headers;
    // For POST: sent as application/x-www-form-urlencoded when not empty.
    FormFields form;
    // 0: no time-out of the transport's own.
    double timeoutSeconds = 0;
    // A reply body longer than this aborts the transfer: it completes with status 0 and an
    // error text naming the limit. Web API replies are small; node files and pictures set their
    // own limits.
    std::size_t maxReplyBytes = kDefaultMaxReplyBytes;
    static constexpr std::size_t kDefaultMaxReplyBytes = 4 * 1024 * 1024;
};

// The error text of a reply aborted at its request's maxReplyBytes.
inline std::string ReplyLimitError(std::size_t limit) {
    return "reply body past the limit of " + std::to_string(limit) + " bytes";
}

struct HttpResponse {
    int status = 0;     // HTTP status; 0 when no reply arrived
    std::string body;   // raw bytes
    std::string error;  // transport error text; empty when the exchange completed
    bool Ok() const { return error.empty() && status > 0 && status < 400; }
};

class Http {
public:
    using RequestId = std::uint64_t;
    using Completion = std::function<void(const HttpResponse&)>;
    virtual ~Http() = default;
    // The completion runs on the main thread, once, unless the request is cancelled first.
    virtual RequestId Send(HttpRequest request, Completion done) = 0;
    virtual void Cancel(RequestId id) = 0;
};

}  // namespace nolvi
