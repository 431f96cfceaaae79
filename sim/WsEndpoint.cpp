/*
 * Accepts WebSocket clients and passes their frames to the handlers through a queue for each
 * client. A socket's signal puts a frame in the queue through receive, and a zero-delay timer runs
 * drain, which has handleNext log and deliver one frame at a time. A disconnect with frames still
 * queued waits for them, then forget removes the client and tells the disconnect handler. Handlers
 * may close clients, so the code holds on to ids and looks the client up again after each call
 * out. Sending goes straight to the socket, past the queues.
 */
#include "sim/WsEndpoint.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <iterator>
#include <vector>

namespace nolvi::sim {

// The size is checked on the raw bytes, before any decoding work. {"a":1}||| gives the object,
// while [1]||| is refused as not an object.
std::optional<QJsonObject> WsEndpoint::readFrame(const char* peer, int client,
                                                 const QByteArray& bytes, qsizetype maxBytes) {
    static const QLatin1String separator("|||");
    if (bytes.size() > maxBytes) {
        qWarning("%s: client %d: frame of %lld bytes is too large, dropped", peer, client,
                 static_cast<long long>(bytes.size()));
        return std::nullopt;
    }
    // Trimmed first, so a line break after the separator does no harm.
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (!text.endsWith(separator)) {
        qWarning("%s: client %d: frame without \"|||\" at its end, dropped", peer, client);
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(text.chopped(separator.size()).toUtf8(), &error);
    // An array parses without an error, so the second test is needed, and the warning must then
    // supply its own reason.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning(
            "%s: client %d: unreadable frame (%s), dropped", peer, client,
            qPrintable(error.error != QJsonParseError::NoError ? error.errorString()
                                                               : QStringLiteral("not an object")));
        return std::nullopt;
    }
    return document.object();
}

// The server's name is built from channel_, since the parameter has already been moved from. This
// relies on channel_ being declared before server_.
WsEndpoint::WsEndpoint(QString channel, TrafficLog& log)
    : channel_(std::move(channel)),
      log_(log),
      server_(std::make_unique<QWebSocketServer>(QStringLiteral("nolvi-sim ") + channel_,
                                                 QWebSocketServer::NonSecureMode)) {
    QObject::connect(server_.get(), &QWebSocketServer::newConnection, server_.get(),
                     [this] { onNewConnection(); });
    // With a zero interval it fires as soon as the event loop comes round, and being single-shot
    // it runs again only when receive, onDisconnected or drain starts it.
    drainTimer_ = new QTimer(server_.get());
    drainTimer_->setSingleShot(true);
    drainTimer_->setInterval(0);
    QObject::connect(drainTimer_, &QTimer::timeout, server_.get(), [this] { drain(); });
}

// Neither a log entry nor the disconnect handler follows for clients still connected here, and
// their queued frames are discarded.
WsEndpoint::~WsEndpoint() {
    // Sockets are children of the server; stop their signals before they reach a dying map.
    for (const auto& [id, client] : clients_) {
        QObject::disconnect(client.socket, nullptr, server_.get(), nullptr);
        delete client.socket;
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
    // Read back because port 0 lets the system choose. After a failure port_ keeps its old value.
    port_ = server_->serverPort();
    return true;
}

// Closing the server only stops new connections, so the existing clients are cut off one by one.
// The port changes, so an address taken from url() earlier is out of date.
bool WsEndpoint::relisten(QString* error) {
    server_->close();
    // The ids are copied first because abort can emit disconnected at once, and forget then erases
    // from the map being walked.
    std::vector<int> ids;
    for (const auto& entry : clients_) ids.push_back(entry.first);
    for (int id : ids)
        if (const auto it = clients_.find(id); it != clients_.end()) it->second.socket->abort();
    return listen(0, error);
}

QString WsEndpoint::url() const {
    return QStringLiteral("ws://127.0.0.1:%1").arg(port_);
}

// A client that has left is still listed while its last frames wait.
QList<int> WsEndpoint::clients() const {
    QList<int> ids;
    for (const auto& entry : clients_) ids.append(entry.first);
    return ids;
}

std::optional<WsEndpoint::Backlog> WsEndpoint::backlog(int client) const {
    const auto it = clients_.find(client);
    if (it == clients_.end()) return std::nullopt;
    return it->second.backlog;
}

// True means the frame was handed to the socket, not that it arrived. The "|||" is not added here,
// so the caller includes it.
bool WsEndpoint::sendText(int client, const QString& frame) {
    const auto it = clients_.find(client);
    if (it == clients_.end()) return false;
    it->second.socket->sendTextMessage(frame);
    return true;
}

int WsEndpoint::sendTextToAll(const QString& frame) {
    for (const auto& entry : clients_) entry.second.socket->sendTextMessage(frame);
    return static_cast<int>(clients_.size());
}

bool WsEndpoint::sendBinary(int client, const QByteArray& frame) {
    const auto it = clients_.find(client);
    if (it == clients_.end()) return false;
    it->second.socket->sendBinaryMessage(frame);
    return true;
}

// Only begins the closing; the client stays in the map until its disconnected signal has been
// dealt with.
bool WsEndpoint::close(int client, QWebSocketProtocol::CloseCode code) {
    const auto it = clients_.find(client);
    if (it == clients_.end()) return false;
    it->second.socket->close(code);
    return true;
}

void WsEndpoint::onNewConnection() {
    // Several connections may be waiting behind one signal, so all are taken.
    while (QWebSocket* socket = server_->nextPendingConnection()) {
        const int id = nextClient_++;
        // Bounded reads: a fast sender meets TCP's back-pressure instead of this process's heap.
        socket->setReadBufferSize(kReadBufferBytes);
        socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(kMaxWireFrameBytes);
        // The entry must exist before logEvent, which reads the peer's address from it.
        clients_[id].socket = socket;
        logEvent(id, QStringLiteral("connect"));
        // Text is stored as UTF-8, so both kinds share one queue and one byte limit; handleNext
        // turns it back. The lambdas hold the id, so a late signal finds no client instead of a
        // dead one.
        QObject::connect(socket, &QWebSocket::textMessageReceived, server_.get(),
                         [this, id](const QString& frame) {
                             receive(id, Frame{frame.toUtf8(), false});
                         });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, server_.get(),
                         [this, id](const QByteArray& frame) {
                             receive(id, Frame{frame, true});
                         });
        QObject::connect(socket, &QWebSocket::disconnected, server_.get(),
                         [this, id] { onDisconnected(id); });
    }
}

void WsEndpoint::receive(int id, Frame frame) {
    const auto it = clients_.find(id);
    if (it == clients_.end() || it->second.disconnected) return;
    Client& client = it->second;
    Backlog& backlog = client.backlog;
    const qsizetype size = frame.bytes.size();
    // Drops from the front until the new frame fits both limits: with 7 MiB queued and 2 MiB
    // arriving, frames go until at most 6 MiB are left. The empty test ends the loop whatever the
    // frame's size.
    while (!client.queue.empty() && (std::ssize(client.queue) >= kMaxQueuedFrames ||
                                     backlog.bytes + size > kMaxQueuedBytes)) {
        backlog.bytes -= client.queue.front().bytes.size();
        client.queue.pop_front();
        ++backlog.dropped;
        if (!client.lastDrop.isValid() || client.lastDrop.elapsed() >= kBurstGapMs) {
            qWarning(
                "%s: client %d: frames arrive faster than they are handled; the oldest are "
                "dropped",
                qPrintable(channel_), id);
        }
        // Restarted at every drop, not only at a warning, so drops half a second apart warn once
        // however long they go on.
        client.lastDrop.start();
    }
    client.queue.push_back(std::move(frame));
    // The byte count is kept by hand, so every push and pop must adjust it, or the limit above
    // drifts.
    backlog.bytes += size;
    backlog.frames = std::ssize(client.queue);
    backlog.peakFrames = std::max(backlog.peakFrames, backlog.frames);
    backlog.peakBytes = std::max(backlog.peakBytes, backlog.bytes);
    if (!drainTimer_->isActive()) drainTimer_->start();
}

void WsEndpoint::onDisconnected(int id) {
    const auto it = clients_.find(id);
    if (it == clients_.end()) return;
    if (it->second.queue.empty()) {
        forget(id);
        return;
    }
    // Its last frames are handled first, in order.
    it->second.disconnected = true;
    if (!drainTimer_->isActive()) drainTimer_->start();
}

// The entry is erased before the handler runs, so the handler no longer finds the client. The
// socket is deleted later because this can run inside its own disconnected signal.
void WsEndpoint::forget(int id) {
    const auto it = clients_.find(id);
    if (it == clients_.end()) return;
    QWebSocket* gone = it->second.socket;
    clients_.erase(it);
    logEvent(id, QStringLiteral("disconnect"));
    gone->deleteLater();
    if (disconnectHandler_) disconnectHandler_(id);
}

void WsEndpoint::drain() {
    QElapsedTimer clock;
    clock.start();
    bool handled = true;
    while (handled && clock.elapsed() < kBatchMs) {
        handled = false;
        // A handler may remove clients, so each round walks a list of ids instead of the map.
        std::vector<int> waiting;
        for (const auto& [id, client] : clients_) {
            if (!client.queue.empty() || client.disconnected) waiting.push_back(id);
        }
        for (const int id : waiting) {
            if (handleNext(id)) handled = true;
            // The time is checked between frames only, so one slow handler can still overrun the
            // batch.
            if (clock.elapsed() >= kBatchMs) break;
        }
    }
    for (const auto& entry : clients_) {
        if (!entry.second.queue.empty() || entry.second.disconnected) {
            drainTimer_->start();  // the rest after the event loop has had its turn
            return;
        }
    }
}

bool WsEndpoint::handleNext(int id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return false;
    Client& client = it->second;
    if (client.queue.empty()) {
        if (client.disconnected) forget(id);
        return false;
    }
    // Moved out of the queue before the handler is called, as the handler may end the client and
    // its queue with it.
    const Frame frame = std::move(client.queue.front());
    client.queue.pop_front();
    client.backlog.bytes -= frame.bytes.size();
    client.backlog.frames = std::ssize(client.queue);
    logEvent(id, frame.binary ? QStringLiteral("binary") : QStringLiteral("text"), frame.bytes);
    // The handler may close the client and so end it.
    if (frame.binary) {
        if (binaryHandler_) binaryHandler_(id, frame.bytes);
    } else if (textHandler_) {
        textHandler_(id, QString::fromUtf8(frame.bytes));
    }
    // The reference taken above may be dead by now, hence the new search. A client that has left
    // is forgotten right after its last frame.
    it = clients_.find(id);
    if (it != clients_.end() && it->second.disconnected && it->second.queue.empty()) forget(id);
    return true;
}

void WsEndpoint::logEvent(int client, const QString& kind, const QByteArray& body) {
    TrafficLog::Entry entry;
    entry.channel = channel_;
    entry.kind = kind;
    entry.client = client;
    entry.body = body;
    // A client already erased, as when forget logs the disconnect, gets an entry without a peer
    // address.
    const auto it = clients_.find(client);
    if (it != clients_.end()) {
        QWebSocket* socket = it->second.socket;
        entry.peer = socket->peerAddress().toString() + QLatin1Char(':') +
                     QString::number(socket->peerPort());
    }
    log_.add(std::move(entry));
}

}  // namespace nolvi::sim
