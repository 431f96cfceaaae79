/*
 * Builds a DELETE request that carries the session's headers, and judges the reply to it.
 * SessionDeleteRequest returns the request without sending it, so the caller runs the exchange and
 * then hands the response to SessionDeleteSucceeded. The two functions share no state: base
 * address, session and client version are read when the request is built.
 */
#include "backend/SessionDelete.h"

#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Record.h"

namespace nolvi {

namespace {

// Only the envelope's status is read of a delete's reply.
struct DeleteReply {
    // Starts at 0, which is neither 200 nor 201, so an envelope that gives no status does not pass
    // as done.
    int status = 0;
    std::string message;
    NOLVI_RECORD_LENIENT();
    NOLVI_RECORD(DeleteReply, status, message);
};

}  // namespace

std::optional<HttpRequest> SessionDeleteRequest(const Component& owner, const std::string& path,
                                                double timeoutSeconds, const std::string& who) {
    APIManager* api = APIManager::instance;
    // A missing APIManager and a manager without a current API end the same way, in the warning
    // and an empty result.
    const auto base = api ? api->CurrentAPI() : std::nullopt;
    if (!base) {
        Log::Warning(who + ": no web API to delete on");
        return std::nullopt;
    }
    HttpRequest request;
    request.method = "DELETE";
    request.url = *base + path;
    LoginManager* login = LoginManager::instance;
    if (login && login->loggedInUserInfo) {
        request.headers.emplace_back("uuid", login->loggedInUserInfo->uuid);
        request.headers.emplace_back("token", login->loggedInUserInfo->token);
    }
    std::string version;
    if (auto& device = owner.GetEngine().GetPlatform().device) version = device->AppVersion();
    request.headers.emplace_back("client-type", "0");
    request.headers.emplace_back("client-version",
                                 version.empty() ? std::string(NOLVI_APP_VERSION) : version);
    request.timeoutSeconds = timeoutSeconds;
    return request;
}

bool SessionDeleteSucceeded(const HttpResponse& response, std::string* failure) {
    DeleteReply reply;
    std::string why;
    const bool readable = TryParseRecord(response.body, reply, &why);
    // HTTP 200 with an envelope status of 403 falls through and gives "HTTP 200, status 403"; HTTP
    // 200 with a body that does not parse counts as done.
    if (response.Ok() && (!readable || reply.status == 200 || reply.status == 201)) return true;
    if (failure)
        *failure = response.error.empty()
                       ? "HTTP " + std::to_string(response.status) +
                             (readable ? ", status " + std::to_string(reply.status) : "")
                       : response.error;
    return false;
}

}  // namespace nolvi
