#pragma once

#include <optional>
#include <string>

#include "platform/Http.h"

namespace nolvi {

class Component;

// A DELETE on the web API: the current base address + path, the session's "uuid" and "token"
// headers when somebody is logged in, the client's type and version, and a time-out. Nothing
// (after a log line naming who) when no web API base is known.
std::optional<HttpRequest> SessionDeleteRequest(const Component& owner, const std::string& path,
                                                double timeoutSeconds, const std::string& who);

// Whether the reply to such a DELETE says it was done: a success status, and when the body is
// an envelope, its status 200 or 201 (the server tells a refusal in the envelope of an HTTP
// 200). Otherwise `failure` gets the reason for the log.
bool SessionDeleteSucceeded(const HttpResponse& response, std::string* failure);

}  // namespace nolvi
