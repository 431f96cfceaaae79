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

// HTTP on QNetworkAccessManager with TLS verification left on. Completions are posted to the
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
        bool timedOut = false;
    };
    // Shared with posted completions, which may run after this object is gone.
    struct State {
        std::unordered_map<RequestId, Pending> pending;
        std::unordered_set<RequestId> delivering;  // finished; completion posted, not yet run
    };
    void Finished(RequestId id);
    void Deliver(RequestId id, Completion done, HttpResponse response);

    std::unique_ptr<QNetworkAccessManager> manager_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
    RequestId nextId_ = 0;
};

}  // namespace nolvi
