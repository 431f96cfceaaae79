#include "platform/qt/QtHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "platform/Log.h"

namespace nolvi {

namespace {
QByteArray ToBytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}
}  // namespace

QtHttp::QtHttp() : manager_(std::make_unique<QNetworkAccessManager>()) {}

QtHttp::~QtHttp() {
    for (auto& [id, p] : state_->pending) {
        if (!p.reply) continue;
        p.reply->disconnect();
        p.reply->abort();
        delete p.reply;
    }
    state_->pending.clear();
    state_->delivering.clear();
}

std::string QtHttp::EncodeForm(const FormFields& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(QString::fromStdString(name));
        out += '=';
        out += QUrl::toPercentEncoding(QString::fromStdString(value));
    }
    return out.toStdString();
}

Http::RequestId QtHttp::Send(HttpRequest request, Completion done) {
    RequestId id = ++nextId_;
    QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    const bool webUrl = url.isValid() && (url.scheme() == "http" || url.scheme() == "https") &&
                        !url.host().isEmpty();
    const bool knownMethod =
        request.method == "GET" || request.method == "POST" || request.method == "DELETE";
    if (!webUrl || !knownMethod) {
        HttpResponse r;
        r.error = webUrl ? "unsupported method " + request.method : "invalid address";
        Log::Warning("Http: request refused: " + r.error);
        state_->delivering.insert(id);
        Deliver(id, std::move(done), std::move(r));
        return id;
    }

    QNetworkRequest q(url);
    for (const auto& [name, value] : request.headers) q.setRawHeader(ToBytes(name), ToBytes(value));
    // Custom headers carry the session: never let a redirect take them to another origin.
    q.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   request.headers.empty() ? QNetworkRequest::NoLessSafeRedirectPolicy
                                           : QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkReply* reply = nullptr;
    if (request.method == "GET") {
        reply = manager_->get(q);
    } else if (request.method == "DELETE") {
        reply = manager_->deleteResource(q);
    } else {
        q.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = manager_->post(q, ToBytes(EncodeForm(request.form)));
    }
    state_->pending[id] = Pending{reply, std::move(done), false};

    QObject::connect(reply, &QNetworkReply::finished, reply, [this, id] { Finished(id); });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [](const QList<QSslError>& errors) {
        // Verification stays on: the reply fails; say why.
        for (const auto& e : errors)
            Log::Warning("Http: TLS error: " + e.errorString().toStdString());
    });
    if (request.timeoutSeconds > 0) {
        auto* timer = new QTimer(reply);  // goes with the reply
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [this, id] {
            auto it = state_->pending.find(id);
            if (it == state_->pending.end()) return;
            it->second.timedOut = true;
            it->second.reply->abort();  // emits finished
        });
        timer->start(int(request.timeoutSeconds * 1000 + 0.5));
    }
    return id;
}

void QtHttp::Finished(RequestId id) {
    auto it = state_->pending.find(id);
    if (it == state_->pending.end()) return;
    Pending p = std::move(it->second);
    state_->pending.erase(it);

    HttpResponse r;
    const QVariant status = p.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (p.timedOut) {
        r.error = "Request timeout";
    } else if (status.isValid() && status.toInt() > 0) {
        // A reply arrived: the exchange completed, whatever the status says.
        r.status = status.toInt();
        const QByteArray body = p.reply->readAll();
        r.body.assign(body.constData(), std::size_t(body.size()));
    } else {
        r.error = p.reply->errorString().toStdString();
        if (r.error.empty()) r.error = "request failed";
    }
    p.reply->deleteLater();
    state_->delivering.insert(id);
    Deliver(id, std::move(p.done), std::move(r));
}

void QtHttp::Deliver(RequestId id, Completion done, HttpResponse response) {
    std::weak_ptr<State> weak = state_;
    const bool posted =
        link_->Post([weak, id, done = std::move(done), response = std::move(response)] {
            auto state = weak.lock();
            // Cancelled (or the service gone) after the reply came in: not delivered.
            if (!state || !state->delivering.erase(id)) return;
            if (done) done(response);
        });
    if (!posted) state_->delivering.erase(id);
}

void QtHttp::Cancel(RequestId id) {
    state_->delivering.erase(id);
    auto it = state_->pending.find(id);
    if (it == state_->pending.end()) return;
    QNetworkReply* reply = it->second.reply;
    state_->pending.erase(it);
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
}

std::size_t QtHttp::PendingCount() const {
    return state_->pending.size() + state_->delivering.size();
}

}  // namespace nolvi
