/*
 * Runs web API calls as frame-stepped routines and keeps the server list that supplies their base
 * URL. A call enters through CallWithReader, which resolves its path, and goes on through DoCall
 * and Exchange to HandleReply, which reads the envelope and runs the caller's callbacks through a
 * ReplyReader. A transport failure leads back from DoCall to CallWithReader, so the path is
 * resolved afresh for each resend. The list is fetched by the same Exchange routine, driven by
 * FetchServers; until its first attempt has ended, calls with a relative path wait on
 * _isFirstTryServerCor. _servers is set once and then kept, and both name lookups and session
 * headers depend on it.
 */
#include "backend/APIManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/Record.h"
#include "platform/Url.h"

namespace nolvi {

namespace {

#ifdef NOLVI_SERVERS_URL
// The address set at build time is a fallback: Awake prefers the kServersUrlKey setting when that
// key exists.
constexpr const char* kDefaultServersUrl = NOLVI_SERVERS_URL;
#else
// No deployment is built in; the desktop app and the demo give the address.
constexpr const char* kDefaultServersUrl = "https://servers.nolvi.invalid/servers.json";
#endif

// Timed tasks of calls (first attempts waiting for the list, resends) share this name.
constexpr const char* kWaitAndDo = "APIManager.WaitAndDo";

// Gates the call log and its summary. callLogs gains an entry on each pass through CallWithReader
// and is not trimmed here, so builds with NDEBUG leave it empty.
bool DevelopmentRun() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

// std::tolower is undefined for negative values, so each char goes through unsigned char first;
// bytes of 0x80 and above would otherwise be negative where char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only `s` is lowered, so `prefix` must be given in lower case. The size test comes first, so a
// text shorter than the prefix is simply no match.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

// A text for a log line or an error text: control bytes shown as \xHH, long texts cut.
std::string Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text.substr(0, APIManager::kQuotedBodyBytes)) {
        // Without the cast, bytes of a UTF-8 character would be negative where char is signed and
        // would pass the `< 0x20` test as control bytes.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f) {
            out += "\\x";
            // High half first, then the low half: byte 0x1B gives kHex[1] and kHex[11], written as
            // \x1B. Each escape takes four characters, so 1024 input bytes can grow to 4096 plus
            // the dots.
            out += kHex[b >> 4];
            out += kHex[b & 0x0f];
        } else {
            out += c;
        }
    }
    if (text.size() > APIManager::kQuotedBodyBytes) out += "...";
    return out;
}

std::string ReasonPhrase(int status) {
    static const std::map<int, const char*> kPhrases = {
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Entity"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    // A status outside the table still gets a text: 499 becomes "499 Unknown Error" in
    // TransportErrorText.
    auto it = kPhrases.find(status);
    return it == kPhrases.end() ? "Unknown Error" : it->second;
}

// The HTTP client's failure text: status and reason for statuses of 400 and more, else the
// connection error.
std::string TransportErrorText(const HttpResponse& r) {
    // The status is tested before the error text, so a host that answered with 404 is reported as
    // "404 Not Found" even if an error text is set as well.
    if (r.status >= 400) return std::to_string(r.status) + " " + ReasonPhrase(r.status);
    if (!r.error.empty()) return r.error;
    return "no reply";
}

// Why a body is not an envelope, without building a document (deep input stays cheap).
std::string ReaderErrorText(std::string_view body) {
    // An empty result means the syntax is sound, so the body must have failed as a record instead,
    // for example because it is an array.
    std::string error = JsonSyntaxError(body);
    return error.empty() ? "the reply is JSON but not an envelope object" : error;
}

// Takes data as a Json value of whatever shape, because HandleReply works behind ReplyReader and
// does not know the caller's T.
struct DataOnly {
    Json data;
    NOLVI_RECORD(DataOnly, data);
};

// The envelope's data as text, for the 401 log line.
std::string DataText(std::string_view body) {
    DataOnly d;
    if (!TryParseRecord(body, d) || d.data.is_null()) return "";
    // A string is returned as it is, since dump() would add quotes and escapes; other kinds of
    // value are written as JSON text.
    if (auto* s = d.data.get_ptr<const Json::string_t*>()) return *s;
    return d.data.dump();
}

// A CR or LF inside a value would end the header line early and turn the rest into further header
// lines.
bool SafeHeaderValue(const std::string& v) {
    return v.find_first_of("\r\n") == std::string::npos;
}

std::string Fixed1(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

// --- OnUnauthorized -------------------------------------------------------------------------

APIManager::UnauthorizedEvent::Token APIManager::UnauthorizedEvent::Add(Unauthorized handler) {
    // Counting starts at 1, which leaves 0 free as the "nothing was added" token that
    // UnauthorizedHub::Add returns.
    const Token token = ++next_;
    // Held by shared pointer so that each copied list shares the handler instead of copying the
    // function object with its captures.
    auto fn = std::make_shared<const Unauthorized>(std::move(handler));
    auto current = list_.load();
    for (;;) {
        // The copy is made again on each round: a failed exchange loads the list that won into
        // `current`, and the new entry must be added to that one. The weak form may also fail
        // without a rival, which only costs another round.
        auto next = std::make_shared<List>(current ? *current : List{});
        next->push_back({token, fn});
        if (list_.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next))))
            return token;
    }
}

void APIManager::UnauthorizedEvent::Remove(Token token) {
    auto current = list_.load();
    for (;;) {
        if (!current) return;
        auto next = std::make_shared<List>(*current);
        // An unknown token erases nothing, and an equal copy of the list is swapped in, so
        // removing a handler twice does no harm.
        std::erase_if(*next, [token](const Entry& e) { return e.token == token; });
        if (list_.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next))))
            return;
    }
}

void APIManager::UnauthorizedEvent::Invoke() const {
    // The loaded pointer keeps this list and its handlers alive through the loop. If the first
    // handler removes the second, the second still runs this time; one added meanwhile waits for
    // the next Invoke.
    auto current = list_.load();  // handlers may change the list meanwhile
    if (!current) return;
    for (const auto& e : *current) (*e.fn)();
}

APIManager::UnauthorizedEvent::Token APIManager::UnauthorizedHub::Add(Unauthorized handler) const {
    if (!instance) {
        Log::Warning("API MANAGER: no client to add an unauthorized handler to");
        return 0;
    }
    return instance->_unauthorized.Add(std::move(handler));
}

void APIManager::UnauthorizedHub::Remove(UnauthorizedEvent::Token token) const {
    if (instance) instance->_unauthorized.Remove(token);
}

void APIManager::UnauthorizedHub::Invoke() const {
    if (instance) instance->_unauthorized.Invoke();
}

// --- Lifecycle ------------------------------------------------------------------------------

void APIManager::Awake() {
    // An object that does not get the instance stops here, with its list address empty and
    // createTime 0. OnDestroy makes the matching test, so such an object neither logs usage nor
    // releases the instance of another.
    if (!ClaimInstance()) return;
    createTime = static_cast<double>(GetEngine().GetClock().UtcMillis()) / 1000.0;
    auto& settings = GetEngine().GetPlatform().settings;
    _serverJsonURL = (settings && settings->HasKey(kServersUrlKey))
                         ? settings->GetString(kServersUrlKey)
                         : std::string(kDefaultServersUrl);
}

void APIManager::OnDestroy() {
    if (!IsInstance()) return;
    if (DevelopmentRun()) LogUsage();
    ReleaseInstance();
}

void APIManager::LogUsage() const {
    const double now = static_cast<double>(GetEngine().GetClock().UtcMillis()) / 1000.0;
    std::string text = "API usage in mobile app for " + Fixed1(now - createTime) + " sec \n\n";
    // byUrl sorts by URL, so `order` keeps the sequence of first use for the log. The key is the
    // text given to Call, so the same path with other query values gets its own line.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::int64_t>> byUrl;
    for (const auto& entry : callLogs) {
        auto& times = byUrl[entry.url];
        // An empty vector means operator[] has just created the entry, so each URL enters `order`
        // once; this test must come before the push_back.
        if (times.empty()) order.push_back(entry.url);
        times.push_back(entry.time);
    }
    for (const auto& url : order) {
        const auto& times = byUrl[url];
        double gaps = 0;
        for (std::size_t i = 1; i < times.size(); ++i)
            gaps += static_cast<double>(times[i] - times[i - 1]) / 1000.0;
        text += std::to_string(times.size()) + " - " + url + " -  1 call every " +
                Fixed1(gaps / static_cast<double>(times.size())) + "s\n";
    }
    Log::Info(text);
}

// --- Calls ----------------------------------------------------------------------------------

bool APIManager::IsFullUrl(std::string_view param) {
    return StartsWithNoCase(param, "http://") || StartsWithNoCase(param, "https://");
}

std::string APIManager::QuoteBody(std::string_view body) {
    if (body.size() <= kQuotedBodyBytes) return std::string(body);
    // UTF-8 continuation bytes have the form 10xxxxxx, which the 0xC0 mask picks out. With a
    // three-byte character at offsets 1022 to 1024, the cut moves from 1024 back to 1022, and the
    // whole character is left out.
    std::size_t cut = kQuotedBodyBytes;
    // Back to the first byte of a character, so the quote stays valid UTF-8.
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
    return std::string(body.substr(0, cut)) + "... [cut: " + std::to_string(body.size()) +
           " bytes in all]";
}

void APIManager::CallWithReader(std::string param, std::optional<FormFields> form,
                                std::shared_ptr<ReplyReader> reader, CancelSourcePtr cancel) {
    // Recorded before the path is resolved, so resends and the 0.2 s passes spent waiting for the
    // list each add an entry too.
    if (DevelopmentRun()) callLogs.push_back({GetEngine().GetClock().UtcMillis(), param});
    std::string url;
    if (IsFullUrl(param)) {
        url = param;
    } else {
        // Reading CurrentAPI also starts the list fetch when there is no list yet, so the first
        // call with a relative path sets it going.
        auto base = CurrentAPI();
        // Only the first fetch is waited for. Once it has ended without a usable base, the call
        // goes on with its bare path, fails in Exchange as a transport failure and takes the
        // slower resend rhythm, which also raises the ServerError notice.
        if ((!base || base->empty()) && _isFirstTryServerCor) {
            // The list is still on its way: try again shortly under the same cancel source.
            Invoke(kWaitAndDo, 0.2,
                   [this, param = std::move(param), form = std::move(form),
                    reader = std::move(reader), cancel = std::move(cancel)]() mutable {
                       if (cancel && cancel->IsCancellationRequested()) {
                           Log::Info("api call canceled");
                           return;
                       }
                       CallWithReader(std::move(param), std::move(form), std::move(reader),
                                      std::move(cancel));
                   });
            return;
        }
        url = base.value_or("") + param;
    }
    // A bare path (no base yet) fails in the routine and is resolved again at its resend. An
    // address this client's parser refuses could be read differently by the transport: it is
    // never sent, and never resent.
    if (IsFullUrl(url) && !url::Parse(url)) {
        const std::string text = "API MANAGER: refused address \"" + Printable(url) + "\"";
        Log::Error(text + ": not a valid URL (a backslash, space or control character?); not sent");
        StartCoroutine(Refuse(text, std::move(reader), std::move(cancel)));
        return;
    }
    StartCoroutine(DoCall(std::move(param), std::move(url), std::move(form), std::move(reader),
                          std::move(cancel)));
}

Routine APIManager::Refuse(std::string text, std::shared_ptr<ReplyReader> reader,
                           CancelSourcePtr token) {
    co_await NextFrame();  // callbacks never run inside Call
    if (token && token->IsCancellationRequested()) {
        Log::Info("api call canceled");
        co_return;
    }
    // There is no reply to quote, hence the empty body. `reader` and `text` live in this routine's
    // frame and the callback runs at once, so capturing by reference holds.
    RunCallback("", [&] { reader->Fail(text, false); });
}

std::optional<std::string> APIManager::LoadedCurrentAPI() {
    // CurrentAPI alone would go through Servers and StartServerFetch. BuildRequest also serves the
    // list fetch itself, so without this test building that request would ask for another fetch.
    if (!_servers) return std::nullopt;
    return CurrentAPI();
}

HttpRequest APIManager::BuildRequest(const std::string& url,
                                     const std::optional<FormFields>& form) {
    HttpRequest request;
    request.url = url;
    if (form) {
        // The client sends it form-encoded, with its content type, even when empty.
        request.method = "POST";
        // Copied, not moved, because DoCall needs the form again if this attempt has to be resent.
        request.form = *form;
    }
    // The session goes only to the chosen web API; other hosts get the client headers alone.
    auto* login = LoginManager::instance;
    // While the list is being fetched there is no chosen API, so `own` stays empty and that
    // request carries no session headers even with a user logged in.
    if (login && login->loggedInUserInfo) {
        auto api = LoadedCurrentAPI();
        auto target = url::Parse(url);
        auto own = api ? url::Parse(*api) : std::nullopt;
        // User-info on either side is how look-alike addresses are built: no session there.
        if (target && own && !target->hasUserinfo && !own->hasUserinfo &&
            url::SameOrigin(url, *api)) {
            const auto& user = *login->loggedInUserInfo;
            if (SafeHeaderValue(user.uuid) && SafeHeaderValue(user.token)) {
                request.headers.emplace_back("uuid", user.uuid);
                request.headers.emplace_back("token", user.token);
            } else {
                Log::Warning("API MANAGER: session id holds a line break; sent without it");
            }
            // Whole hours toward zero: +05:30 gives 5, -03:30 gives -3.
            const int hours = GetEngine().GetClock().LocalOffsetSecondsNow() / 3600;
            request.headers.emplace_back("timezone", std::to_string(hours));
        }
    }
    request.headers.emplace_back("client-type", "0");
    std::string version;
    if (auto& device = GetEngine().GetPlatform().device) version = device->AppVersion();
    if (version.empty()) version = NOLVI_APP_VERSION;
    request.headers.emplace_back("client-version", version);
    // The 10 s limit of summed frame time is the only time-out.
    request.timeoutSeconds = 0;
    return request;
}

Routine APIManager::DoCall(std::string param, std::string url, std::optional<FormFields> formDic,
                           std::shared_ptr<ReplyReader> reader, CancelSourcePtr token) {
    // Exchange reports its outcome through this shared value, since awaiting it yields no result.
    // Sharing ownership keeps the value alive for whichever routine still refers to it.
    auto end = std::make_shared<ExchangeEnd>(ExchangeEnd::Reply);
    Routine exchange = Exchange(url, formDic, reader, token, end);
    co_await exchange;
    // A reply, a time-out and a cancellation all end the call here; only a transport failure is
    // resent. The resends have no upper count and go on until one of the other three outcomes.
    if (*end != ExchangeEnd::TransportFailure) co_return;

    const Clock& clock = GetEngine().GetClock();
    // Counts the current frame, then whole frames up to 1 s: at 0.25 s a frame it starts at 0.25
    // and waits three frames. The timed task below adds another second, which makes the rhythm of
    // about 2 s.
    double resend = clock.DeltaTime();
    while (resend < 1.0) {
        co_await NextFrame();
        resend += clock.DeltaTime();
    }
    // The resend resolves the caller's path again: a base put in front once stays once.
    Invoke(kWaitAndDo, 1.0,
           [this, param = std::move(param), form = std::move(formDic), reader = std::move(reader),
            token = std::move(token)] {
               if (token && token->IsCancellationRequested()) {
                   Log::Info("api call canceled");
                   return;
               }
               CallWithReader(param, form, reader, token);
               OnServerNotice.Invoke(ServerNotice::ServerError);
           });
}

Routine APIManager::Exchange(std::string url, std::optional<FormFields> form,
                             std::shared_ptr<ReplyReader> reader, CancelSourcePtr token,
                             std::shared_ptr<ExchangeEnd> end) {
    const Clock& clock = GetEngine().GetClock();
    // Going before its reply (cancelled, timed out, owner gone) cancels the transfer.
    HttpExchange exchange;
    if (!IsFullUrl(url)) {
        // No base URL: fails like an unreachable host, and enters the resend loop.
        exchange = HttpExchange::Failed("no web API address for \"" + Printable(url) + "\"");
    } else {
        // The request keeps the default reply size limit: a longer reply is a transport failure.
        exchange = HttpExchange(GetEngine().GetPlatform().http, BuildRequest(url, form));
    }

    // Checked on the sending step and then once per frame. A completed request is handled on
    // the step after the one that saw it, so callbacks never run inside Call.
    double elapsed = 0.0;
    for (;;) {
        // Tested before cancellation and the limit, so a transfer found complete on the very step
        // where the limit has passed still counts as a reply.
        if (exchange.Done()) {
            co_await NextFrame();
            break;
        }
        if (token && token->IsCancellationRequested()) {
            Log::Info("api call canceled");
            *end = ExchangeEnd::Cancelled;
            co_return;
        }
        // The limit must be exceeded, not just reached. At 0.5 s a frame the sum is 10.0 after 20
        // frames, which still passes; the next check, at 10.5, times out. The call then gets its
        // error callback and is not resent.
        if (elapsed > kTimeLimit) {
            Log::Info("API MANAGER: Api request TIMED OUT");
            *end = ExchangeEnd::TimedOut;
            RunCallback("", [&] { reader->Fail("Api request TIMED OUT", false); });
            co_return;
        }
        elapsed += clock.DeltaTime();
        co_await NextFrame();
    }

    // Copied out of the exchange, so the body handed to HandleReply and on to the callbacks
    // belongs to this routine.
    const HttpResponse response = exchange.Response();
    if (!response.Ok()) {
        Log::Error("API MANAGER: Got server error: " + Printable(TransportErrorText(response)));
        *end = ExchangeEnd::TransportFailure;
        co_return;
    }
    *end = ExchangeEnd::Reply;
    HandleReply(url, response.body, *reader);
}

void APIManager::HandleReply(const std::string& url, const std::string& body, ReplyReader& reader) {
    // A good reply of any call ends the reconnecting popup.
    OnReplyReceived.Invoke();

    // Must come before the envelope is read: a page is not JSON and would otherwise end in the
    // error callback. The match is exact, so a page with another spelling of the doctype does go
    // that way.
    if (body.find("<!DOCTYPE html>") != std::string::npos) {
        // A maintenance page: success without data.
        RunCallback(body, [&] { reader.SucceedWithoutData(); });
        return;
    }
    // A successful Read leaves the envelope inside the reader, where Status, Succeed and Fail find
    // it; none of them is given the body again.
    if (std::string why; !reader.Read(body, &why)) {
        // The JSON reader's own text says where a body stops being JSON; the record reader's
        // says which member of valid JSON does not fit.
        if (why == "not JSON") why = ReaderErrorText(body);
        Log::Warning("API MANAGER: unreadable reply: " + QuoteBody(why));
        // No envelope was read, so there is no status to ask the reader for and the raw text is
        // searched instead. The notice comes on top of the error callback below, which names
        // status 0 and gets default details.
        if (body.find("\"status\":503") != std::string::npos)
            OnServerNotice.Invoke(ServerNotice::ServerDown);
        else if (body.find("\"status\":426") != std::string::npos)
            OnServerNotice.Invoke(ServerNotice::UpdateClient);
        RunCallback(body, [&] {
            reader.Fail("API MANAGER: NON 200 response (0)  " + QuoteBody(body), false);
        });
        return;
    }
    // This is the status inside the envelope, not the one of the HTTP response, which Exchange has
    // already checked. An HTTP success can therefore still end in the error callback here.
    const int status = reader.Status();
    if (status == 200 || status == 201) {
        RunCallback(body, [&] { reader.Succeed(); });
        return;
    }
    if (status == 401) {
        Log::Info("401 from : " + QuoteBody(DataText(body)) + url);
        _unauthorized.Invoke();
    } else if (status == 503) {
        OnServerNotice.Invoke(ServerNotice::ServerDown);
    } else if (status == 426) {
        OnServerNotice.Invoke(ServerNotice::UpdateClient);
    }
    RunCallback(body, [&] {
        // The body follows the prefix so that GetErrorAPIObject can read status and message back
        // out of the text. Details are passed on because the envelope did fit the caller's record.
        reader.Fail(
            "API MANAGER: NON 200 response (" + std::to_string(status) + ")  " + QuoteBody(body),
            true);
    });
}

void APIManager::RunCallback(const std::string& body, const std::function<void()>& fn) {
    // Only exceptions of the JSON library stop here, such as a callback reading a Json member of
    // the wrong type. Other exceptions leave through the calling routine.
    try {
        fn();
    } catch (const nlohmann::json::exception& e) {
        Log::Error("API MANAGER : Couldn't deserialize server response. Response was: " +
                   QuoteBody(body));
        Log::Error("API MANAGER: JSON reader trace: " + QuoteBody(e.what()));
    }
}

std::optional<APIManager::APIObjectClass> APIManager::GetErrorAPIObject(const std::string& error) {
    // Skips the prefix that HandleReply puts in front of the body. A body longer than
    // kQuotedBodyBytes was cut in the error text, so it is no longer whole JSON and gives nothing.
    auto brace = error.find('{');
    std::string_view text(error);
    if (brace != std::string::npos) text.remove_prefix(brace);
    APIObjectClass out;
    if (!TryParseRecord(text, out)) return std::nullopt;
    return out;
}

// --- Server list ----------------------------------------------------------------------------

std::shared_ptr<APIManager::ReplyReader> APIManager::ServerListReader() {
    using List = std::optional<std::vector<ServerOptions>>;
    // The optional tells "no data" from an empty list: a maintenance page yields T{}, here
    // nullopt, and leaves _servers unset so that FetchServers asks again. The error callback is
    // null because FetchServers does its own logging and waiting.
    return std::make_shared<TypedReader<List, std::string>>(
        [this](List list) {
            // A list that is already held is not replaced, so pointers handed out by Servers keep
            // matching the current list.
            if (_servers || !list) return;
            // A session must never go out in clear text or to a script: such entries are
            // dropped here, so nothing can choose them.
            std::vector<ServerOptions> usable;
            for (auto& entry : *list) {
                if (url::IsSecureOrLoopback(entry.api)) {
                    usable.push_back(std::move(entry));
                } else {
                    Log::Error("API MANAGER: dropping server \"" + Printable(entry.name) +
                               "\" of the list: its address \"" + Printable(entry.api) +
                               "\" is not https (plain http only on a loopback address)");
                }
            }
            // Kept for the app's lifetime once it arrived.
            _servers = std::make_shared<const std::vector<ServerOptions>>(std::move(usable));
        },
        nullptr);
}

std::shared_ptr<const std::vector<APIManager::ServerOptions>> APIManager::Servers() {
    // The fetch ends on a later frame, so the call that starts it normally still returns null;
    // callers must handle that and ask again.
    if (!_servers) StartServerFetch();
    return _servers;
}

void APIManager::StartServerFetch() {
    // Servers may be called many times a frame, so this has to be cheap to repeat: nothing happens
    // once the list is held, the address was refused, or a fetch is running.
    if (_servers || _serverUrlRefused || _serverCor.Running()) return;
    if (!url::IsSecureOrLoopback(_serverJsonURL)) {
        Log::Error("API MANAGER: refusing the server list address \"" + Printable(_serverJsonURL) +
                   "\": it must be https (plain http only on a loopback address)");
        _serverUrlRefused = true;
        // No fetch will ever end in this case, so the flag is cleared here; otherwise calls with a
        // relative path would go on repeating their 0.2 s wait.
        _isFirstTryServerCor = false;
        return;
    }
    _serverCor = StartCoroutine(FetchServers(), "APIManager.FetchServers");
}

Routine APIManager::FetchServers() {
    const Clock& clock = GetEngine().GetClock();
    for (;;) {
        auto end = std::make_shared<ExchangeEnd>(ExchangeEnd::Reply);
        // Each round gets a fresh reader, and no cancel source is passed, so only a reply, a
        // failure or the time limit ends it.
        Routine exchange = Exchange(_serverJsonURL, std::nullopt, ServerListReader(), nullptr, end);
        co_await exchange;
        // Cleared after the first attempt whatever came of it, which releases the calls waiting in
        // CallWithReader.
        _isFirstTryServerCor = false;
        // The reader sets _servers while Exchange runs, so this test, not `end`, decides success:
        // a reply without a list also counts as Reply. A list left with no entries after filtering
        // is still a list and ends the fetching.
        if (_servers) co_return;
        if (*end != ExchangeEnd::TransportFailure)
            Log::Warning("API MANAGER: no server list in the reply; asking again in 2 s");
        // Any failed fetch waits the resend rhythm of a call: about 2 s, one request at a time.
        double resend = clock.DeltaTime();
        while (resend < 1.0) {
            co_await NextFrame();
            resend += clock.DeltaTime();
        }
        co_await Wait(1.0);
        if (*end == ExchangeEnd::TransportFailure) OnServerNotice.Invoke(ServerNotice::ServerError);
    }
}

std::optional<std::string> APIManager::_currentAPIName() {
    auto servers = Servers();
    if (!servers || servers->empty()) return std::nullopt;
    auto& settings = GetEngine().GetPlatform().settings;
    if (!settings) return std::nullopt;
    if (CurrentAppType == AppType::SuperTest) {
        // Written on every read, so in this flavour a name chosen through SetAPIName lasts only
        // until the next lookup.
        settings->SetString(_currentAPINameKey, _superTestAPIName);
    } else {
        const std::string stored = settings->GetString(_currentAPINameKey, "");
        const bool listed = std::any_of(servers->begin(), servers->end(),
                                        [&](const ServerOptions& s) { return s.name == stored; });
        // Replaces a stored name that has left the list as well as an empty first-run value. The
        // default is not itself checked against the list; if it is missing there, CurrentAPI finds
        // no entry and returns nothing.
        if (!listed) settings->SetString(_currentAPINameKey, _defaultAPIName);
    }
    return settings->GetString(_currentAPINameKey, "");
}

std::optional<std::string> APIManager::CurrentAPI() {
    auto name = _currentAPIName();
    // _currentAPIName also gives nothing for an empty list or absent settings. If two entries
    // share a name, the loop below returns the address of the first.
    if (!name || !_servers) return std::nullopt;
    for (const auto& s : *_servers)
        if (s.name == *name) return s.api;
    return std::nullopt;
}

bool APIManager::APINameExists(const std::string& name) {
    auto servers = Servers();
    if (!servers) return false;
    return std::any_of(servers->begin(), servers->end(),
                       [&](const ServerOptions& s) { return s.name == name; });
}

void APIManager::SetAPIName(const std::string& name) {
    // Before the list has arrived no name exists, so an early choice is logged and dropped, not
    // kept for later.
    if (!APINameExists(name)) {
        Log::Error("The API Name: " + name + " does NOT exist in the current server list");
        return;
    }
    if (auto& settings = GetEngine().GetPlatform().settings) {
        settings->SetString(_currentAPINameKey, name);
        settings->Save();
    }
}

std::optional<std::string> APIManager::CanDisplayAPIName() {
    auto name = _currentAPIName();
    // The first test also guards the dereference in the second. In the SuperTest flavour the name
    // is "supertest", so the label shows it.
    if (!name || *name == _defaultAPIName) return std::nullopt;
    return name;
}

}  // namespace nolvi
