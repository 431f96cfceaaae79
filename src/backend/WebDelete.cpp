/*
 * Builds a DELETE under the current web API and sorts its reply into three outcomes. Request
 * returns the finished request without sending it, and the caller gives the response to Read. No
 * state is kept between the two; the session headers come from whoever is logged in when Request
 * runs.
 */
#include "backend/WebDelete.h"

#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/Record.h"

namespace nolvi {

namespace {

// Only the envelope's status is read of the reply.
struct DeleteReply {
    int status = 0;
    std::string message;
    NOLVI_RECORD_LENIENT();
    NOLVI_RECORD(DeleteReply, status, message);
};

// Falls back to the built-in version when there is no device object or it reports an empty text,
// so the client-version header is not left empty.
std::string AppVersion(const Component& c) {
    std::string version;
    if (auto& device = c.GetEngine().GetPlatform().device) version = device->AppVersion();
    return version.empty() ? std::string(NOLVI_APP_VERSION) : version;
}

}  // namespace

std::optional<HttpRequest> WebDelete::Request(const Component& owner, const std::string& path) {
    APIManager* api = APIManager::instance;
    const auto base = api ? api->CurrentAPI() : std::nullopt;
    // Nothing is logged here, so telling of a missing web API is up to the caller.
    if (!base) return std::nullopt;
    HttpRequest request;
    request.method = "DELETE";
    request.url = *base + path;
    LoginManager* login = LoginManager::instance;
    if (login && login->loggedInUserInfo) {
        request.headers.emplace_back("uuid", login->loggedInUserInfo->uuid);
        request.headers.emplace_back("token", login->loggedInUserInfo->token);
    }
    request.headers.emplace_back("client-type", "0");
    request.headers.emplace_back("client-version", AppVersion(owner));
    request.timeoutSeconds = kTimeout;
    return request;
}

WebDelete::Outcome WebDelete::Read(const HttpResponse& response, std::string* why) {
    // Checked before the body is looked at, because an unreadable body would otherwise be judged
    // by a status that no server sent.
    if (!response.error.empty() || response.status == 0) {
        if (why) *why = response.error.empty() ? "no reply" : response.error;
        return Outcome::Failed;
    }
    // The server tells a refusal in the envelope of an HTTP 200; a reply without one counts by
    // its HTTP status.
    DeleteReply reply;
    const bool readable = TryParseRecord(response.body, reply, nullptr);
    // HTTP 200 with envelope status 403 is Refused, with "HTTP 200, status 403" as the reason;
    // HTTP 200 with a body that does not parse is Deleted.
    if (response.Ok() && (!readable || reply.status == 200 || reply.status == 201))
        return Outcome::Deleted;
    if (why)
        *why = "HTTP " + std::to_string(response.status) +
               (readable ? ", status " + std::to_string(reply.status) : "");
    return Outcome::Refused;
}

}  // namespace nolvi
