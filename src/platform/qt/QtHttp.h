#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/Http.h"
#include "platform/Platform.h"
#include "platform/qt/QtDispatchLink.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace nolvi {

// HTTP on QNetworkAccessManager with TLS verification left on. Only what the URL module takes as
// a web address is sent; redirects are followed within the request's origin only; a body past
// the request's limit, a transfer cut short or undecodable, a refused redirect and a time-out all
// complete as transport failures (status 0) and are logged. Completions are posted to the
// engine's dispatcher, so they run at the start of a frame. Use on the main thread.
class QtHttp : public Http, public NeedsDispatcher {
public:
    QtHttp();
    ~QtHttp() override;
    QtHttp(const QtHttp&) = delete;
    QtHttp& operator=(const QtHttp&) = delete;

    RequestId Send(HttpRequest request, Completion done) override;
    void Cancel(RequestId id) override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_->Set(dispatcher); }

    // Requests on the wire or waiting for their completion to run.
    std::size_t PendingCount() const;

    // "a=1&b=x%20y": names and values percent-encoded (everything but A-Z a-z 0-9 - . _ ~).
    static std::string EncodeForm(const FormFields& fields);

private:
    struct Pending {
        QNetworkReply* reply = nullptr;
        Completion done;
        std::string origin;  // where the request went; redirects stay on it
        std::string where;   // origin and path for the log (no query: it may carry anything)
        std::size_t maxBytes = 0;
        std::string body;     // read as it arrives, so that the limit holds while it streams
        std::string failure;  // set when this client ended the transfer (time-out, limit, redirect)
    };
    // Shared with posted completions, which may run after this object is gone.
    struct State {
        std::unordered_map<RequestId, Pending> pending;
        std::unordered_set<RequestId> delivering;  // finished; completion posted, not yet run
    };
    void Finished(RequestId id);
    void ReadBody(RequestId id);
    void Redirected(RequestId id, const std::string& target);
    // Ends the transfer with this client's own reason; `finished` follows.
    void Abort(RequestId id, std::string reason);
    void Deliver(RequestId id, Completion done, HttpResponse response);

    std::unique_ptr<QNetworkAccessManager> manager_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
    RequestId nextId_ = 0;
};

}  // namespace nolvi
