/*
 * Reads, writes and deletes a rider's preferences over HTTP. The typed calls go to templates that
 * build a query path and a reply handler and give both to Start. Start checks for a rider, a
 * client and an API address, then runs Exchange as a coroutine on the single instance. Exchange
 * waits frame by frame and, when the transport succeeded, passes the body to the handler, which
 * parses it and decides by the status inside the record. A handler that cannot read the body
 * returns false without a callback, and Exchange then reports the error.
 */
#include "backend/RiderPrefs.h"

#include <charconv>
#include <system_error>

#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/Record.h"
#include "platform/Url.h"

namespace nolvi {

namespace {

// The reply's message when a failed reply's body is a reply record, else the transport's text.
std::string FailureText(const HttpResponse& response) {
    RiderPrefs::RiderPrefsStatusResponse<std::string> reply;
    std::string why;
    if (!response.body.empty() && TryParseRecord(response.body, reply, &why) &&
        !reply.message.empty())
        return reply.message;
    if (!response.error.empty()) return response.error;
    // The last resort keeps this text from being empty, as an empty error text tells the caller
    // that no rider was logged in.
    return "HTTP status " + std::to_string(response.status);
}

// The reply to a DELETE, of one key or of all: only 200 is a success here; 201 is not.
std::function<bool(std::string_view, std::string*)> DeleteReply(RiderPrefs::Done success,
                                                                RiderPrefs::Error error) {
    return [success = std::move(success), error = std::move(error)](std::string_view body,
                                                                    std::string* why) {
        RiderPrefs::RiderPrefsStatusResponse<std::string> reply;
        // False means no callback has run yet. A readable reply returns true even when its status
        // is a refusal, because error was already called here and Exchange must not call it again.
        if (!TryParseRecord(body, reply, why)) return false;
        if (reply.status == 200) {
            if (success) success();
        } else if (error) {
            error(reply.message);
        }
        return true;
    };
}

}  // namespace

void RiderPrefs::Awake() {
    ClaimInstance("RiderPrefs: a second copy was made; it goes");
}

void RiderPrefs::OnDestroy() {
    ReleaseInstance();
}

std::string RiderPrefs::ValueText(int v) {
    return std::to_string(v);
}
std::string RiderPrefs::ValueText(bool v) {
    // A string literal passed to ValueText would pick this overload, as pointer to bool is a
    // standard conversion and std::string needs a user-defined one. DoSETCall avoids this by
    // passing a value of type T.
    return v ? "True" : "False";
}
std::string RiderPrefs::ValueText(const std::string& v) {
    return v;
}
std::string RiderPrefs::ValueText(float v) {
    // The shortest text that reads back as the same float, with a point whatever the locale.
    char buf[32];
    // 0.1f gives "0.1" and 2.5f gives "2.5". to_chars writes no terminating zero, so the string is
    // built from buf up to end.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string RiderPrefs::KeyQuery(const std::string& key, const char* type,
                                 const std::optional<std::string>& value) {
    // The key is encoded because an "&" or "=" inside it would otherwise split the query into
    // other parameters.
    std::string path =
        "app-config?key=" + url::EncodeQueryValue(key) + "&type=" + url::EncodeQueryValue(type);
    // Tests for presence, not for content: setting an empty string still sends "&value=", while
    // GET and DELETE leave the parameter out.
    if (value) path += "&value=" + url::EncodeQueryValue(*value);
    return path;
}

template <class T>
std::string RiderPrefs::ListJson(const std::vector<dataGETListElement<T>>& data) {
    // Created as an array and not as a bare Json, so an empty list travels as [].
    Json list = Json::array();
    for (const auto& element : data) list.push_back(WriteRecord(element));
    return list.dump();
}

std::string RiderPrefs::ListPath(const std::string& json) {
    return "app-config/list?configs=" + url::EncodeQueryValue(json);
}

void RiderPrefs::Start(const std::string& method, const std::string& path, bool list,
                       ReplyHandler reply, Error error) {
    // Holds error by reference, which works because it is called only before error is moved into
    // Exchange at the end.
    auto fail = [&error](const std::string& text) {
        if (error) error(text);
    };
    const LoginManager* login = LoginManager::instance;
    // Comes before the test for a client, so a caller without a rider gets the empty text even
    // when there is no client either.
    if (!login || !login->loggedInUserInfo) {
        fail("");
        return;
    }
    RiderPrefs* self = instance;
    if (!self) {
        Log::Error("RiderPrefs: no preferences client; " + method + " " + path + " not sent");
        fail("no preferences client");
        return;
    }
    std::optional<std::string> base;
    if (APIManager* api = APIManager::instance) base = api->CurrentAPI();
    // Without a base the request would go to a bare path: nothing is sent.
    if (!base || !APIManager::IsFullUrl(*base)) {
        Log::Warning("RiderPrefs: no web API address yet; " + method + " " + path + " not sent");
        fail("no web API address");
        return;
    }
    // path goes along beside the full URL for the log lines, which leave out the base address.
    self->StartCoroutine(
        self->Exchange(method, *base + path, path, list, std::move(reply), std::move(error)));
}

// The parameters are taken by value because the coroutine outlives the call to Start; references
// to the caller's strings would dangle after the first wait.
Routine RiderPrefs::Exchange(std::string method, std::string url, std::string path, bool list,
                             ReplyHandler reply, Error error) {
    HttpRequest request;
    request.method = method;
    request.url = url;
    // Relies on Start having found a rider. The headers are filled once, before the first wait.
    const auto& user = *LoginManager::instance->loggedInUserInfo;
    request.headers.emplace_back("uuid", user.uuid);
    request.headers.emplace_back("token", user.token);
    HttpExchange exchange(GetEngine().GetPlatform().http, std::move(request));

    const Clock& clock = GetEngine().GetClock();
    double elapsed = 0.0;
    // Done is tested before the time limit, so a reply that arrives in the very frame that crosses
    // the limit still counts.
    while (!exchange.Done()) {
        // With steady frames of 0.5 s, elapsed is 10.0 after twenty frames, which is not yet over
        // the limit; the twenty-first makes it 10.5 and the request is cancelled.
        if (elapsed > kTimeLimit) {
            exchange.Cancel();
            Log::Warning("RiderPrefs: " + method + " " + path + " timed out");
            if (error) error("request timed out");
            co_return;
        }
        co_await NextFrame();
        elapsed += clock.DeltaTime();
    }

    const HttpResponse response = exchange.Response();
    if (!response.Ok()) {
        if (list) {
            const std::string text = response.error.empty()
                                         ? "HTTP status " + std::to_string(response.status)
                                         : response.error;
            Log::Error("ERROR! " + text);
        }
        // The caller gets the server's own message where the body holds one, while the list log
        // above uses the transport's text or the status.
        if (error) error(FailureText(response));
        co_return;
    }
    std::string why;
    if (!reply(response.body, &why)) {
        // Two cases share one plain wording; any other reason from the parser is logged as it
        // came. The caller gets a fixed text in all of them.
        if (why == "not JSON" || why.empty()) why = "not a reply record";
        Log::Warning("RiderPrefs: unreadable reply to " + method + " " + path + ": " +
                     APIManager::QuoteBody(why));
        if (error) error("unreadable reply");
    }
}

// A refusal inside a readable record is not an error here: GetInt with default 5 and a record
// status of 404 calls success with 5. Error is left for requests that were not sent, failed in
// transport, timed out or had an unreadable reply.
template <class T>
void RiderPrefs::DoGETCall(const std::string& key, T defaultVal, Got<T> success, Error error) {
    Start(
        "GET", KeyQuery(key, parseType<T>()), false,
        [defaultVal = std::move(defaultVal), success = std::move(success)](std::string_view body,
                                                                           std::string* why) {
            RiderPrefsResponse<T> reply;
            if (!TryParseRecord(body, reply, why)) return false;
            // Comes after the parse, so an unreadable reply is reported even when the caller gave
            // no success callback.
            if (!success) return true;
            // Any other status, or no record: the caller's default.
            if (reply.status == 200 && reply.data)
                success(reply.data->value);
            else
                success(defaultVal);
            return true;
        },
        std::move(error));
}

template <class T>
void RiderPrefs::DoSETCall(const std::string& key, const T& val, Done success, Error error) {
    // error is copied into the handler and also passed to Start: the handler calls it for a
    // refused status, Start and Exchange for the failures around it. One request reaches only one
    // of these calls.
    Start(
        "POST", KeyQuery(key, parseType<T>(), ValueText(val)), false,
        [success = std::move(success), error](std::string_view body, std::string* why) {
            RiderPrefsResponse<T> reply;
            if (!TryParseRecord(body, reply, why)) return false;
            if (reply.status == 200 || reply.status == 201) {
                if (success) success();
            } else if (error) {
                error(reply.message);
            }
            return true;
        },
        error);
}

template <class T>
void RiderPrefs::DoDELETECall(const std::string& key, Done success, Error error) {
    Start("DELETE", KeyQuery(key, parseType<T>()), false, DeleteReply(std::move(success), error),
          error);
}

void RiderPrefs::DoDELETEALLCall(Done success, Error error) {
    // The path without a key is what asks for all preferences to go, so a single delete must be
    // built through KeyQuery.
    Start("DELETE", "app-config", false, DeleteReply(std::move(success), error), error);
}

template <class T>
void RiderPrefs::DoGETListCall(std::vector<dataGETListElement<T>> data, GotList<T> success,
                               Error error) {
    Start(
        "GET", ListPath(ListJson(data)), true,
        [success = std::move(success)](std::string_view body, std::string* why) {
            RiderPrefsResponseList<T> reply;
            if (!TryParseRecord(body, reply, why)) return false;
            if (!success) return true;
            // Unlike the single GET, a refused list gives nullopt and not the defaults from the
            // request, so the caller has to apply its own. An empty list with status 200 arrives
            // as an empty vector.
            if (reply.status == 200 && reply.data)
                success(std::move(reply.data));
            else
                success(std::nullopt);
            return true;
        },
        std::move(error));
}

// In these wrappers the template argument also sets the type name sent: this call asks with
// "type=int", GetFloat with "type=float".
void RiderPrefs::GetInt(const std::string& key, int defaultVal, Got<int> success, Error error) {
    DoGETCall<int>(key, defaultVal, std::move(success), std::move(error));
}
void RiderPrefs::SetInt(const std::string& key, int val, Done success, Error error) {
    DoSETCall<int>(key, val, std::move(success), std::move(error));
}
// The one typed delete among the wrappers; a key of another type goes through DoDELETECall with
// that type.
void RiderPrefs::DeleteInt(const std::string& key, Done success, Error error) {
    DoDELETECall<int>(key, std::move(success), std::move(error));
}
void RiderPrefs::GetString(const std::string& key, const std::string& defaultVal,
                           Got<std::string> success, Error error) {
    DoGETCall<std::string>(key, defaultVal, std::move(success), std::move(error));
}
void RiderPrefs::SetString(const std::string& key, const std::string& val, Done success,
                           Error error) {
    DoSETCall<std::string>(key, val, std::move(success), std::move(error));
}
void RiderPrefs::GetFloat(const std::string& key, float defaultVal, Got<float> success,
                          Error error) {
    DoGETCall<float>(key, defaultVal, std::move(success), std::move(error));
}
void RiderPrefs::SetFloat(const std::string& key, float val, Done success, Error error) {
    DoSETCall<float>(key, val, std::move(success), std::move(error));
}
void RiderPrefs::GetBool(const std::string& key, bool defaultVal, Got<bool> success, Error error) {
    DoGETCall<bool>(key, defaultVal, std::move(success), std::move(error));
}
void RiderPrefs::SetBool(const std::string& key, bool val, Done success, Error error) {
    DoSETCall<bool>(key, val, std::move(success), std::move(error));
}
void RiderPrefs::DeleteAll(const std::string&, Done success, Error error) {
    DoDELETEALLCall(std::move(success), std::move(error));
}

// The value types that travel; a list of any of them may be asked for.
template void RiderPrefs::DoGETListCall<int>(std::vector<dataGETListElement<int>>, GotList<int>,
                                             Error);
template void RiderPrefs::DoGETListCall<bool>(std::vector<dataGETListElement<bool>>, GotList<bool>,
                                              Error);
template void RiderPrefs::DoGETListCall<float>(std::vector<dataGETListElement<float>>,
                                               GotList<float>, Error);
template void RiderPrefs::DoGETListCall<std::string>(std::vector<dataGETListElement<std::string>>,
                                                     GotList<std::string>, Error);
// ListJson, like the list call above, is declared in the header but has its body here, so a caller
// in another source file links only for the four types named.
template std::string RiderPrefs::ListJson<int>(const std::vector<dataGETListElement<int>>&);
template std::string RiderPrefs::ListJson<bool>(const std::vector<dataGETListElement<bool>>&);
template std::string RiderPrefs::ListJson<float>(const std::vector<dataGETListElement<float>>&);
template std::string RiderPrefs::ListJson<std::string>(
    const std::vector<dataGETListElement<std::string>>&);

}  // namespace nolvi
