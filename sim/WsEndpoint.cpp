#include "sim/WsEndpoint.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QWebSocket>
#include <QWebSocketServer>

#include <vector>

namespace nolvi::sim {

std::optional<QJsonObject> WsEndpoint::readFrame(const char* peer, int client,
                                                 const QByteArray& bytes, qsizetype maxBytes) {
    static const QLatin1String separator("|||");
    if (bytes.size() > maxBytes) {
        qWarning("%s: client %d: frame of %lld bytes is too large, dropped", peer, client,
                 static_cast<long long>(bytes.size()));
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (!text.endsWith(separator)) {
        qWarning("%s: client %d: frame without \"|||\" at its end, dropped", peer, client);
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(text.chopped(separator.size()).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning(
            "%s: client %d: unreadable frame (%s), dropped", peer, client,
            qPrintable(error.error != QJsonParseError::NoError ? error.errorString()
                                                               : QStringLiteral("not an object")));
        return std::nullopt;
    }
    return document.object();
}

WsEndpoint::WsEndpoint(QString channel, TrafficLog& log)
    : channel_(std::move(channel)),
      log_(log),
      server_(std::make_unique<QWebSocketServer>(QStringLiteral("nolvi-sim ") + channel_,
                                                 QWebSocketServer::NonSecureMode)) {
    QObject::connect(server_.get(), &QWebSocketServer::newConnection, server_.get(),
                     [this] { onNewConnection(); });
}

WsEndpoint::~WsEndpoint() {
    // Sockets are children of the server; stop their signals before they reach a dying map.
    for (const auto& [id, socket] : clients_) {
        QObject::disconnect(socket, nullptr, server_.get(), nullptr);
        delete socket;
    }
    clients_.clear();
    server_.reset();
}

bool WsEndpoint::listen(quint16 port, QString* error) {
    if (!server_->listen(QHostAddress::LocalHost, port)) {
        if (error) {
            *error = QStringLiteral("%1: cannot listen on 127.0.0.1:%2: %3")
                         .arg(channel_)
                         .arg(port)
                         .arg(server_->errorString());
        }
        return false;
    }
    port_ = server_->serverPort();
    return true;
}

bool WsEndpoint::relisten(QString* error) {
    server_->close();
    std::vector<int> ids;
    for (const auto& entry : clients_) ids.push_back(entry.first);
    for (int id : ids)
        if (const auto it = clients_.find(id); it != clients_.end()) it->second->abort();
    return listen(0, error);
}

QString WsEndpoint::url() const {
    return QStringLiteral("ws://127.0.0.1:%1").arg(port_);
}

QList<int> WsEndpoint::clients() const {
    QList<int> ids;
    for (const auto& entry : clients_) ids.append(entry.first);
    return ids;
}

bool WsEndpoint::sendText(int client, const QString& frame) {
    const auto it = clients_.find(client);
    if (it == clients_.end()) return false;
    it->second->sendTextMessage(frame);
    return true;
}

int WsEndpoint::sendTextToAll(const QString& frame) {
    for (const auto& entry : clients_) entry.second->sendTextMessage(frame);
    return static_cast<int>(clients_.size());
}

bool WsEndpoint::sendBinary(int client, const QByteArray& frame) {
    const auto it = clients_.find(client);
    if (it == clients_.end()) return false;
    it->second->sendBinaryMessage(frame);
    return true;
}

bool WsEndpoint::close(int client, QWebSocketProtocol::CloseCode code) {
    const auto it = clients_.find(client);
    if (it == clients_.end()) return false;
    it->second->close(code);
    return true;
}

void WsEndpoint::onNewConnection() {
    while (QWebSocket* socket = server_->nextPendingConnection()) {
        const int id = nextClient_++;
        clients_.emplace(id, socket);
        logEvent(id, QStringLiteral("connect"));
        QObject::connect(socket, &QWebSocket::textMessageReceived, server_.get(),
                         [this, id](const QString& frame) {
                             logEvent(id, QStringLiteral("text"), frame.toUtf8());
                             if (textHandler_) textHandler_(id, frame);
                         });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, server_.get(),
                         [this, id](const QByteArray& frame) {
                             logEvent(id, QStringLiteral("binary"), frame);
                             if (binaryHandler_) binaryHandler_(id, frame);
                         });
        QObject::connect(socket, &QWebSocket::disconnected, server_.get(), [this, id] {
            const auto it = clients_.find(id);
            if (it == clients_.end()) return;
            QWebSocket* gone = it->second;
            clients_.erase(it);
            logEvent(id, QStringLiteral("disconnect"));
            gone->deleteLater();
            if (disconnectHandler_) disconnectHandler_(id);
        });
    }
}

void WsEndpoint::logEvent(int client, const QString& kind, const QByteArray& body) {
    TrafficLog::Entry entry;
    entry.channel = channel_;
    entry.kind = kind;
    entry.client = client;
    entry.body = body;
    const auto it = clients_.find(client);
    if (it != clients_.end()) {
        entry.peer = it->second->peerAddress().toString() + QLatin1Char(':') +
                     QString::number(it->second->peerPort());
    }
    log_.add(std::move(entry));
}

}  // namespace nolvi::sim
