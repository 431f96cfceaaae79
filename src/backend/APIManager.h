#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Http.h"
#include "platform/RecordDecl.h"
#include "platform/Routine.h"
#include "platform/SingleInstance.h"

namespace nolvi {

// The one client of the platform's web API. Every request runs as a step routine of this object:
// sent with the client and session headers, watched once per frame under a 10 s limit of summed
// frame time, sent again about every 2 s while the transport fails, and its reply envelope read
// into the caller's record. It also holds the server list and the chosen API.
class APIManager : public Component, public SingleInstance<APIManager> {
public:
    enum class AppType : int { Normal = 0, SuperTest = 1 };

    // The envelope of every reply of the web API.
    template <class T, class E = std::string>
    struct CallResponse {
        int status = 0;  // 200 and 201: success
        std::string message;
        int timestamp = 0;
        E error_messages{};
        T data{};
        NOLVI_RECORD(CallResponse, status, message, timestamp, error_messages, data);
    };

    // What GetErrorAPIObject reads back out of an error text.
    struct APIObjectClass {
        int status = 0;
        std::string message;
        NOLVI_RECORD(APIObjectClass, status, message);
    };

    // One entry of the server list.
    struct ServerOptions {
        std::string name;
        std::string api;  // base URL ending with "/"
        NOLVI_RECORD(ServerOptions, name, api);
    };

    struct CallLog {
        std::int64_t time = 0;  // UTC milliseconds
        std::string url;        // the path or URL given to Call
    };

    // Belongs to the caller of Call: cancelling ends the call, a pending attempt and every resend
    // of it included, without any callback.
    class CancelSource {
    public:
        void Cancel() { cancelled_ = true; }
        bool IsCancellationRequested() const { return cancelled_; }

    private:
        bool cancelled_ = false;
    };
    using CancelSourcePtr = std::shared_ptr<CancelSource>;

    using Unauthorized = std::function<void()>;

    // A handler list that may be changed from any thread: adding and removing swap in a new list
    // with compare-and-exchange, so no concurrent change is lost.
    class UnauthorizedEvent {
    public:
        using Token = std::uint64_t;
        Token Add(Unauthorized handler);
        void Remove(Token token);
        void Invoke() const;

    private:
        struct Entry {
            Token token;
            std::shared_ptr<const Unauthorized> fn;
        };
        using List = std::vector<Entry>;
        std::atomic<std::shared_ptr<const List>> list_;
        std::atomic<Token> next_{0};
    };

    // The access point of the running app's 401 handlers, which live in its client (so a new
    // app starts with none): raised by an envelope status 401, before the call's error
    // callback. Adding while no client exists adds nothing (token 0).
    class UnauthorizedHub {
    public:
        UnauthorizedEvent::Token Add(Unauthorized handler) const;
        void Remove(UnauthorizedEvent::Token token) const;
        void Invoke() const;
    };
    static constexpr UnauthorizedHub OnUnauthorized{};

    // What the client asks of the shell above it, which subscribes to these events.
    enum class ServerNotice { ServerError, ServerDown, UpdateClient };
    // A popup for the server's state: reconnecting, down, or this client too old.
    Event<ServerNotice> OnServerNotice;
    // Any good reply: the reconnecting popup may close.
    Event<> OnReplyReceived;

    // The caller's typed callbacks behind one interface, so that the request routine is not a
    // template. One reader serves one call with all its attempts.
    class ReplyReader {
    public:
        virtual ~ReplyReader() = default;
        // False when the body holds no envelope object or a value in it does not fit the
        // caller's record; `why` then says where (never the value).
        virtual bool Read(std::string_view body, std::string* why) = 0;
        virtual int Status() const = 0;
        virtual void Succeed() = 0;
        virtual void SucceedWithoutData() = 0;
        // Details are the envelope's error_messages when withDetails, else a default E.
        virtual void Fail(const std::string& text, bool withDetails) = 0;
    };

    template <class T, class E>
    class TypedReader final : public ReplyReader {
    public:
        TypedReader(std::function<void(T)> success,
                    std::function<void(const std::string&, const E&)> error)
            : success_(std::move(success)), error_(std::move(error)) {}
        bool Read(std::string_view body, std::string* why) override {
            CallResponse<T, E> reply;
            if (!TryParseRecord(body, reply, why)) return false;
            reply_ = std::move(reply);
            return true;
        }
        int Status() const override { return reply_ ? reply_->status : 0; }
        void Succeed() override {
            if (success_) success_(std::move(reply_->data));
        }
        void SucceedWithoutData() override {
            if (success_) success_(T{});
        }
        void Fail(const std::string& text, bool withDetails) override {
            if (!error_) return;
            if (withDetails && reply_)
                error_(text, reply_->error_messages);
            else
                error_(text, E{});
        }

    private:
        std::function<void(T)> success_;
        std::function<void(const std::string&, const E&)> error_;
        std::optional<CallResponse<T, E>> reply_;
    };

    static constexpr const char* _defaultAPIName = "public";
    static constexpr const char* _superTestAPIName = "supertest";
    static constexpr const char* _currentAPINameKey = "APIManager - CurrentApiNameKey";
    // Settings key that overrides the build's server list address (the desktop app's --servers).
    static constexpr const char* kServersUrlKey = "ServersUrl";
    static constexpr double kTimeLimit = 10.0;

    // The app flavour: fixed for a build (NOLVI_SUPERTEST); tests set it to try the other one.
    AppType CurrentAppType = kBuildAppType;

    // Development runs only: every attempt of every call, and when this object was made.
    std::vector<CallLog> callLogs;
    double createTime = 0;  // UTC seconds

    // Sends a GET, or a form POST when a form is given (an empty one too), to `param`: a path
    // appended to the chosen API's base URL, or a full URL when it begins with "http://" or
    // "https://". Query values in `param` are percent-encoded by the caller. Exactly one callback
    // runs later from the frame loop, never inside Call; none after cancelling.
    //
    // A reply that is an HTML page (a maintenance page) gives success with T{}: no record for
    // std::shared_ptr, 0 for numbers, empty lists and text. Callers must cope with that.
    // T and E are named by the caller (E defaults to text); the callbacks do not deduce them.
    template <class T, class E = std::string>
    CancelSourcePtr Call(
        const std::string& param, std::optional<FormFields> form,
        std::type_identity_t<std::function<void(T)>> success,
        std::type_identity_t<std::function<void(const std::string&, const E&)>> error = nullptr) {
        auto cancel = std::make_shared<CancelSource>();
        CallWithReader(param, std::move(form),
                       std::make_shared<TypedReader<T, E>>(std::move(success), std::move(error)),
                       cancel);
        return cancel;
    }

    // The request routine of one attempt of a call: `url` is `param` resolved. A transport
    // failure starts the resend, which resolves `param` again.
    Routine DoCall(std::string param, std::string url, std::optional<FormFields> formDic,
                   std::shared_ptr<ReplyReader> reader, CancelSourcePtr token);

    // Reads status and message out of an error text given to an error callback: the text from its
    // first "{" on. Nothing when that is not a JSON object.
    static std::optional<APIObjectClass> GetErrorAPIObject(const std::string& error);

    // The server list, or nothing while it is missing. The first read starts the fetch, which
    // then runs on the frame loop: one request at a time, asked again about every 2 s after any
    // failed fetch until a list arrives. Reads themselves never send anything.
    std::shared_ptr<const std::vector<ServerOptions>> Servers();
    static std::string CurrentAPINameKey() { return _currentAPINameKey; }
    // The chosen API name; may store "public" (or "supertest") first. Nothing without a list.
    std::optional<std::string> _currentAPIName();
    // The base URL of the chosen API, computed at each read.
    std::optional<std::string> CurrentAPI();
    bool APINameExists(const std::string& name);
    void SetAPIName(const std::string& name);
    // The API name for the version label: nothing for "public" or without a list.
    std::optional<std::string> CanDisplayAPIName();

    const std::string& ServerJsonUrl() const { return _serverJsonURL; }
    // True until the first list fetch has ended, whatever its outcome.
    bool IsFirstTryServerCor() const { return _isFirstTryServerCor; }
    // True once the server list address was refused outright: no list will ever come.
    bool ServerListAddressRefused() const { return _serverUrlRefused; }

    // Whether a path is sent as it stands.
    static bool IsFullUrl(std::string_view param);

    // How much of a reply body error texts and log lines quote.
    static constexpr std::size_t kQuotedBodyBytes = 1024;
    // The body when short, else its first kQuotedBodyBytes or fewer (never inside a UTF-8
    // character) and a mark of the cut with the full size.
    static std::string QuoteBody(std::string_view body);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
#ifdef NOLVI_SUPERTEST
    static constexpr AppType kBuildAppType = AppType::SuperTest;
#else
    static constexpr AppType kBuildAppType = AppType::Normal;
#endif

    // How one exchange ended.
    enum class ExchangeEnd { Reply, TransportFailure, TimedOut, Cancelled };

    void CallWithReader(std::string param, std::optional<FormFields> form,
                        std::shared_ptr<ReplyReader> reader, CancelSourcePtr cancel);
    // One request: sent, watched once per frame under the limit, its reply handled. A transport
    // failure is logged and left to the awaiting routine.
    Routine Exchange(std::string url, std::optional<FormFields> form,
                     std::shared_ptr<ReplyReader> reader, CancelSourcePtr token,
                     std::shared_ptr<ExchangeEnd> end);
    // The error callback of a call to an address the client refuses, on the next frame.
    Routine Refuse(std::string text, std::shared_ptr<ReplyReader> reader, CancelSourcePtr token);
    // The one routine that fetches the server list until it has one.
    Routine FetchServers();
    void StartServerFetch();
    HttpRequest BuildRequest(const std::string& url, const std::optional<FormFields>& form);
    void HandleReply(const std::string& url, const std::string& body, ReplyReader& reader);
    // Runs a callback; a JSON reading failure inside it is logged and ends the call.
    static void RunCallback(const std::string& body, const std::function<void()>& fn);
    // The base URL when the list is loaded, without advancing a fetch.
    std::optional<std::string> LoadedCurrentAPI();
    std::shared_ptr<ReplyReader> ServerListReader();
    void LogUsage() const;

    std::string _serverJsonURL;
    std::shared_ptr<const std::vector<ServerOptions>> _servers;
    RoutineHandle _serverCor;
    bool _isFirstTryServerCor = true;
    bool _serverUrlRefused = false;
    UnauthorizedEvent _unauthorized;
};

}  // namespace nolvi
