/*
 * Sends requests through Qt's network manager and turns each outcome into one HttpResponse. Send
 * files the request in the pending map under a new id and connects the reply's signals, whose
 * handlers find it again by that id. ReadBody collects the body, while a time-out, a broken limit
 * or a foreign redirect goes through Abort, which leads into Finished like a normal end. Finished
 * moves the id from pending to delivering and Deliver posts the completion, which runs only if the
 * id is still there; Cancel works by removing it from either place.
 */
#include "platform/qt/QtHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "platform/Log.h"
#include "platform/Url.h"

namespace nolvi {

namespace {
constexpr int kMaxRedirects = 5;
// Bounds Qt's read buffer. A limit of 100 bytes gets a buffer of 101, so that the byte breaking
// the limit can still arrive, and a limit of 0 gets 1, because Qt takes a buffer size of 0 as
// unlimited.
constexpr std::size_t kReadChunk = 256 * 1024;

QByteArray ToBytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The errors Qt derives from an HTTP error status alone: the reply itself arrived whole.
bool IsStatusError(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::ContentOperationNotPermittedError:
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ContentConflictError:
        case QNetworkReply::ContentGoneError:
        case QNetworkReply::UnknownContentError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::InternalServerError:
        case QNetworkReply::OperationNotImplementedError:
        case QNetworkReply::ServiceUnavailableError:
        case QNetworkReply::UnknownServerError:
            return true;
        default:
            return false;
    }
}
}  // namespace

QtHttp::QtHttp() : manager_(std::make_unique<QNetworkAccessManager>()) {}

QtHttp::~QtHttp() {
    for (auto& [id, p] : state_->pending) {
        if (!p.reply) continue;
        // Disconnected first: abort emits finished, and Finished would erase from the map this
        // loop is walking.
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
        // Testing the output rather than a field counter is enough, since even a field with an
        // empty name and value leaves "=" behind.
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(QString::fromStdString(name));
        out += '=';
        out += QUrl::toPercentEncoding(QString::fromStdString(value));
    }
    return out.toStdString();
}

Http::RequestId QtHttp::Send(HttpRequest request, Completion done) {
    RequestId id = ++nextId_;
    // One URL policy: what the URL module refuses never goes out, even where Qt would accept it.
    const auto parsed = url::Parse(request.url);
    QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    const bool webUrl = url::IsWebAddress(request.url) && url.isValid();
    const bool knownMethod =
        request.method == "GET" || request.method == "POST" || request.method == "DELETE";
    if (!webUrl || !knownMethod) {
        HttpResponse r;
        r.error = webUrl ? "unsupported method " + request.method : "invalid address";
        Log::Warning("Http: request refused: " + r.error);
        // A refusal is reported through the dispatcher too, so the caller has its id before a
        // queued completion runs and can still cancel it. The id must be in the set before the
        // post, as the posted work looks for it there.
        state_->delivering.insert(id);
        Deliver(id, std::move(done), std::move(r));
        return id;
    }

    QNetworkRequest q(url);
    for (const auto& [name, value] : request.headers) q.setRawHeader(ToBytes(name), ToBytes(value));
    // Every redirect is checked against the request's origin (Redirected): custom headers carry
    // the session, and no request, with or without them, is taken to another server.
    q.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   QNetworkRequest::UserVerifiedRedirectPolicy);
    q.setMaximumRedirectsAllowed(kMaxRedirects);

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
    // Qt keeps no more than this unread, so an endless body cannot pile up between reads.
    reply->setReadBufferSize(
        qint64(request.maxReplyBytes >= kReadChunk ? kReadChunk : request.maxReplyBytes + 1));
    Pending pending;
    pending.reply = reply;
    pending.done = std::move(done);
    pending.origin = parsed->Origin();
    pending.where = request.method + " " + pending.origin + parsed->path;
    pending.maxBytes = request.maxReplyBytes;
    state_->pending[id] = std::move(pending);

    // The reply is the context object of these connections, so they end with it. They carry the id
    // and not a reference to the entry, which may be erased between two signals.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, id] { Finished(id); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, id] { ReadBody(id); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, id] {
        auto it = state_->pending.find(id);
        if (it == state_->pending.end()) return;
        // A declared length past the limit ends the transfer before the body comes.
        bool known = false;
        const qulonglong length =
            it->second.reply->header(QNetworkRequest::ContentLengthHeader).toULongLong(&known);
        // Abort can run Finished before it returns and so erase the entry; the iterator must not
        // be used after this.
        if (known && length > it->second.maxBytes) Abort(id, ReplyLimitError(it->second.maxBytes));
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [this, id](const QUrl& target) {
        Redirected(id, target.toString(QUrl::FullyEncoded).toStdString());
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [](const QList<QSslError>& errors) {
        // Verification stays on: the reply fails; say why.
        for (const auto& e : errors)
            Log::Warning("Http: TLS error: " + e.errorString().toStdString());
    });
    // Covers the whole exchange from sending to the end of the body, not the gaps between reads;
    // zero or less means no time-out. The 0.5 rounds to the nearest millisecond: 2.0006 s becomes
    // 2001 ms.
    if (request.timeoutSeconds > 0) {
        auto* timer = new QTimer(reply);  // goes with the reply
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply,
                         [this, id] { Abort(id, "Request timeout"); });
        timer->start(int(request.timeoutSeconds * 1000 + 0.5));
    }
    return id;
}

void QtHttp::ReadBody(RequestId id) {
    auto it = state_->pending.find(id);
    if (it == state_->pending.end()) return;
    Pending& p = it->second;
    const QByteArray chunk = p.reply->readAll();
    // Checked before appending, so the stored body never exceeds the limit. With a limit of 100
    // and 90 bytes held, a chunk of 10 is taken and one of 11 ends the transfer.
    if (p.body.size() + std::size_t(chunk.size()) > p.maxBytes) {
        Abort(id, ReplyLimitError(p.maxBytes));
        return;
    }
    p.body.append(chunk.constData(), std::size_t(chunk.size()));
}

void QtHttp::Redirected(RequestId id, const std::string& target) {
    auto it = state_->pending.find(id);
    if (it == state_->pending.end()) return;
    if (url::SameOrigin(it->second.origin, target)) {
        it->second.body.clear();  // the redirect's own body is not the reply's
        Q_EMIT it->second.reply->redirectAllowed();
        return;
    }
    const auto parsed = url::Parse(target);
    Abort(id, "redirect to another origin refused (" +
                  (parsed ? parsed->Origin() : std::string("a malformed address")) + ")");
}

void QtHttp::Abort(RequestId id, std::string reason) {
    auto it = state_->pending.find(id);
    if (it == state_->pending.end()) return;
    // The first reason wins. It has to be stored before the abort below, because Finished may run
    // inside that call and reads it to choose the error.
    if (it->second.failure.empty()) it->second.failure = std::move(reason);
    it->second.reply->abort();  // emits finished
}

void QtHttp::Finished(RequestId id) {
    auto it = state_->pending.find(id);
    if (it == state_->pending.end()) return;
    // Taken out of the map before anything else, so that any further signal for this id finds no
    // entry and returns.
    Pending p = std::move(it->second);
    state_->pending.erase(it);

    // Bytes may still be buffered after the last readyRead, and they count towards the limit as
    // well. A transfer this client ended needs no body.
    if (p.failure.empty()) {
        const QByteArray rest = p.reply->readAll();
        if (p.body.size() + std::size_t(rest.size()) > p.maxBytes)
            p.failure = ReplyLimitError(p.maxBytes);
        else
            p.body.append(rest.constData(), std::size_t(rest.size()));
    }
    HttpResponse r;
    const QVariant status = p.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    // Status and error are judged together. A 404 with ContentNotFoundError is a complete reply
    // and keeps its status and body; a 200 whose connection then broke has a status but also an
    // error, and is reported as a failure.
    const QNetworkReply::NetworkError error = p.reply->error();
    if (!p.failure.empty()) {
        r.error = p.failure;
    } else if (code > 0 &&
               (error == QNetworkReply::NoError || (code >= 400 && IsStatusError(error)))) {
        // The reply arrived whole: the exchange completed, whatever the status says.
        r.status = code;
        r.body = std::move(p.body);
    } else {
        // Cut short, undecodable, refused: whatever status came first, the body is not the
        // server's reply.
        r.error = p.reply->errorString().toStdString();
        if (r.error.empty()) r.error = "request failed";
    }
    if (!r.error.empty()) Log::Warning("Http: " + p.where + " failed: " + r.error);
    // Finished runs inside a signal of this reply, so the object is deleted later from the event
    // loop and not under its own feet.
    p.reply->deleteLater();
    state_->delivering.insert(id);
    Deliver(id, std::move(p.done), std::move(r));
}

void QtHttp::Deliver(RequestId id, Completion done, HttpResponse response) {
    // The posted work holds only a weak pointer, so a queued completion does not keep the state
    // alive once the service is destroyed.
    std::weak_ptr<State> weak = state_;
    const bool posted =
        link_->Post([weak, id, done = std::move(done), response = std::move(response)] {
            auto state = weak.lock();
            // Cancelled (or the service gone) after the reply came in: not delivered.
            if (!state || !state->delivering.erase(id)) return;
            if (done) done(response);
        });
    // With no engine running the completion is dropped; its id goes too, or PendingCount would
    // count it for good.
    if (!posted) state_->delivering.erase(id);
}

void QtHttp::Cancel(RequestId id) {
    // The reply may already be in and its completion queued; without the id that completion does
    // nothing. An unknown id passes through both steps without effect.
    state_->delivering.erase(id);
    auto it = state_->pending.find(id);
    if (it == state_->pending.end()) return;
    QNetworkReply* reply = it->second.reply;
    state_->pending.erase(it);
    // Cut off before the abort so that no handler runs for a cancelled request; its completion
    // went with the erased entry and is not called.
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
}

std::size_t QtHttp::PendingCount() const {
    return state_->pending.size() + state_->delivering.size();
}

}  // namespace nolvi
