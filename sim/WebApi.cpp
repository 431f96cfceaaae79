#include "sim/WebApi.h"

#include "sim/Fixtures.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace nolvi::sim {

namespace {

const QString kBasePlaceholder = QStringLiteral("${base}");

QString methodName(QHttpServerRequest::Method method) {
    using M = QHttpServerRequest::Method;
    switch (method) {
        case M::Get:
            return QStringLiteral("GET");
        case M::Put:
            return QStringLiteral("PUT");
        case M::Delete:
            return QStringLiteral("DELETE");
        case M::Post:
            return QStringLiteral("POST");
        case M::Head:
            return QStringLiteral("HEAD");
        case M::Options:
            return QStringLiteral("OPTIONS");
        case M::Patch:
            return QStringLiteral("PATCH");
        case M::Connect:
            return QStringLiteral("CONNECT");
        case M::Trace:
            return QStringLiteral("TRACE");
        default:
            return QStringLiteral("UNKNOWN");
    }
}

WebApi::Reply raw(int httpStatus, QByteArray contentType, QByteArray body) {
    WebApi::Reply reply;
    reply.httpStatus = httpStatus;
    reply.contentType = std::move(contentType);
    reply.body = std::move(body);
    return reply;
}

}  // namespace

// A request answered later (Late) or not at all (Never). The socket is watched because the
// client may give up first; writing to it then must not happen.
struct WebApi::Parked {
    Parked(QHttpServerResponder&& r, Reply rep)
        : responder(std::move(r)), socket(responder.socket()), reply(std::move(rep)) {}
    QHttpServerResponder responder;
    QPointer<QTcpSocket> socket;
    Reply reply;
};

WebApi::WebApi(TrafficLog& log) : log_(log), server_(std::make_unique<QHttpServer>()) {
    const QJsonDocument servers = Fixtures::json(QStringLiteral("servers.json"));
    if (servers.isArray()) servers_ = servers.array();
    addDefaultRoutes();
    server_->setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            onRequest(request, std::move(responder));
        });
}

WebApi::~WebApi() {
    // Parked responders only point at sockets the server owns; drop them first.
    parked_.clear();
    server_.reset();
}

bool WebApi::listen(quint16 port, QString* error) {
    port_ = server_->listen(QHostAddress::LocalHost, port);
    if (port_ == 0 && error) {
        *error = QStringLiteral("web API: cannot listen on 127.0.0.1:%1").arg(port);
    }
    return port_ != 0;
}

QString WebApi::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port_);
}

void WebApi::addRoute(const QString& path, Handler handler) {
    routes_.insert(TrafficLog::pathKey(path), std::move(handler));
}

void WebApi::setFault(const QString& path, Fault fault) {
    faults_.insert(TrafficLog::pathKey(path), fault);
}

void WebApi::clearFault(const QString& path) {
    faults_.remove(TrafficLog::pathKey(path));
}

void WebApi::clearFaults() {
    faults_.clear();
}

void WebApi::setServerStatus(int status, int interval) {
    serverStatus_ = status;
    serverStatusInterval_ = interval;
}

void WebApi::setServers(const QJsonArray& servers) {
    servers_ = servers;
}

WebApi::Reply WebApi::envelope(int status, const QString& message, const QJsonValue& data,
                               const QJsonValue& errorMessages) {
    QJsonObject object{
        {"status", status},
        {"message", message},
        {"timestamp", static_cast<int>(QDateTime::currentSecsSinceEpoch())},
        {"error_messages", errorMessages},
        {"data", data},
    };
    return raw(200, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact));
}

TrafficLog::Pairs WebApi::decodeForm(const QByteArray& encoded) {
    // A literal "+" is a blank in form encoding; an encoded plus arrives as "%2B" and survives.
    QByteArray text = encoded;
    text.replace('+', "%20");
    const QUrlQuery query(QString::fromUtf8(text));
    return query.queryItems(QUrl::FullyDecoded);
}

void WebApi::onRequest(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    Request entry;
    entry.channel = QStringLiteral("http");
    entry.kind = methodName(request.method());
    entry.path = TrafficLog::pathKey(request.url().path());
    entry.query = decodeForm(request.url().query(QUrl::FullyEncoded).toUtf8());
    entry.headers = request.headers();
    entry.body = request.body();
    if (entry.header("content-type").contains("application/x-www-form-urlencoded")) {
        entry.form = decodeForm(entry.body);
    }
    if (QTcpSocket* socket = responder.socket()) {
        entry.peer = socket->peerAddress().toString() + QLatin1Char(':') +
                     QString::number(socket->peerPort());
    }
    log_.add(entry);

    const Fault fault = takeFault(entry.path);
    if (fault.kind == Fault::Never) {
        park(std::move(responder), {}, -1);
        return;
    }
    Reply reply = (fault.kind == Fault::None || fault.kind == Fault::Late) ? route(entry)
                                                                           : faultReply(fault.kind);
    if (fault.delayMs > 0) {
        park(std::move(responder), std::move(reply), fault.delayMs);
        return;
    }
    responder.write(reply.body, {{"Content-Type", reply.contentType}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.httpStatus));
}

Fault WebApi::takeFault(const QString& path) {
    auto it = faults_.find(path);
    if (it == faults_.end()) return {};
    const Fault fault = *it;
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
    return fault;
}

WebApi::Reply WebApi::route(const Request& request) const {
    const auto it = routes_.constFind(request.path);
    if (it == routes_.cend()) return envelope(404, "Not found", QJsonValue(), "Not found");
    return (*it)(request);
}

WebApi::Reply WebApi::faultReply(Fault::Kind kind) {
    switch (kind) {
        case Fault::Http500:
            return [] {
                Reply reply =
                    envelope(500, "Internal server error", QJsonValue(), "Internal server error");
                reply.httpStatus = 500;
                return reply;
            }();
        case Fault::Html:
            return raw(200, "text/html; charset=UTF-8",
                       "<!DOCTYPE html>\n<html><head><title>Maintenance</title></head>"
                       "<body><h1>We are down for maintenance</h1></body></html>\n");
        case Fault::Unreadable:
            return raw(200, "application/json",
                       "{\"status\":200,\"message\":\"OK\",\"data\":[{\"na");
        case Fault::Unreadable503:
            return raw(200, "application/json",
                       "{\"status\":503,\"message\":\"Service unavailable\",\"data\":");
        case Fault::Unreadable426:
            return raw(200, "application/json",
                       "{\"status\":426,\"message\":\"Please update the app\",\"da");
        case Fault::Status401:
            return envelope(401, "Unauthorized", QJsonValue(), "Unauthorized");
        case Fault::Status426:
            return envelope(426, "Please update the app", QJsonValue(), "Please update the app");
        case Fault::Status503:
            return envelope(503, "Service unavailable", QJsonValue(), "Service unavailable");
        case Fault::None:
        case Fault::Late:
        case Fault::Never:
            break;
    }
    return envelope(500, "Internal server error");
}

void WebApi::park(QHttpServerResponder&& responder, Reply reply, int delayMs) {
    const quint64 id = nextParkedId_++;
    auto parked = std::make_unique<Parked>(std::move(responder), std::move(reply));
    if (parked->socket) {
        QObject::connect(parked->socket, &QObject::destroyed, server_.get(),
                         [this, id] { parked_.erase(id); });
    }
    parked_.emplace(id, std::move(parked));
    if (delayMs >= 0) {
        QTimer::singleShot(delayMs, Qt::PreciseTimer, server_.get(),
                           [this, id] { answerParked(id); });
    }
}

void WebApi::answerParked(quint64 id) {
    const auto it = parked_.find(id);
    if (it == parked_.end()) return;
    Parked& parked = *it->second;
    if (parked.socket && parked.socket->state() == QAbstractSocket::ConnectedState) {
        parked.responder.write(
            parked.reply.body, {{"Content-Type", parked.reply.contentType}},
            static_cast<QHttpServerResponder::StatusCode>(parked.reply.httpStatus));
    }
    parked_.erase(it);
}

QJsonArray WebApi::resolvedServers() const {
    QJsonArray result;
    for (const QJsonValue& entry : servers_) {
        QJsonObject object = entry.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it->isString()) *it = it->toString().replace(kBasePlaceholder, baseUrl());
        }
        result.append(object);
    }
    return result;
}

void WebApi::addDefaultRoutes() {
    addRoute("servers.json", [this](const Request&) { return success(resolvedServers()); });

    addRoute("server/status", [this](const Request&) {
        return success(QJsonObject{{"status", serverStatus_}, {"interval", serverStatusInterval_}});
    });

    // The upload is kept in the traffic log with its fields; nothing else is needed here.
    addRoute(kLogUploadPath, [](const Request& request) {
        if (request.kind != QLatin1String("POST")) {
            return envelope(405, "Method not allowed", QJsonValue(), "Method not allowed");
        }
        if (!request.hasField("name") || !request.hasField("data")) {
            return envelope(400, "Missing name or data", QJsonValue(), "Missing name or data");
        }
        return envelope(200, "Log received");
    });
}

}  // namespace nolvi::sim
