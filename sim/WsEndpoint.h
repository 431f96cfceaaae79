#pragma once

#include "sim/TrafficLog.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWebSocketProtocol>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWebSocket;
class QWebSocketServer;

namespace nolvi::sim {

// A plain ws:// server on loopback (the gateway and the road server each have one). It logs
// every frame as received; frames of these peers are JSON texts ending with "|||", which is kept
// (the app sends them as binary messages, a test tool may send text).
// Clients get ids from 1 up, in order of connection.
class WsEndpoint {
public:
    using TextHandler = std::function<void(int client, const QString& frame)>;
    using BinaryHandler = std::function<void(int client, const QByteArray& frame)>;
    using DisconnectHandler = std::function<void(int client)>;

    // `channel` names the endpoint in the traffic log ("gateway", "road-ws").
    WsEndpoint(QString channel, TrafficLog& log);
    ~WsEndpoint();
    WsEndpoint(const WsEndpoint&) = delete;
    WsEndpoint& operator=(const WsEndpoint&) = delete;

    // A frame of the phone ("JSON|||", at most maxBytes) as its JSON object; none, with a warning
    // that names `peer` and the reason but never the frame (it may carry a token), when it is
    // too large, lacks the separator or is not one JSON object.
    static std::optional<QJsonObject> readFrame(const char* peer, int client,
                                                const QByteArray& bytes, qsizetype maxBytes);

    bool listen(quint16 port, QString* error);
    // A server that went away and came back: every client is cut off without a close frame
    // and the endpoint listens again on a new free port.
    bool relisten(QString* error);
    quint16 port() const { return port_; }
    QString url() const;  // "ws://127.0.0.1:PORT"

    QList<int> clients() const;
    bool sendText(int client, const QString& frame);
    int sendTextToAll(const QString& frame);  // how many clients it went to
    bool sendBinary(int client, const QByteArray& frame);
    bool close(int client,
               QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);

    // Called after a text frame has been logged; the place for protocol behaviour.
    void setTextHandler(TextHandler handler) { textHandler_ = std::move(handler); }
    // Called after a binary frame has been logged.
    void setBinaryHandler(BinaryHandler handler) { binaryHandler_ = std::move(handler); }
    // Called after a client's disconnect has been logged; its id is no longer in clients().
    void setDisconnectHandler(DisconnectHandler handler) {
        disconnectHandler_ = std::move(handler);
    }

private:
    void onNewConnection();
    void logEvent(int client, const QString& kind, const QByteArray& body = {});

    QString channel_;
    TrafficLog& log_;
    std::unique_ptr<QWebSocketServer> server_;
    quint16 port_ = 0;
    std::map<int, QWebSocket*> clients_;  // owned: deleted on disconnect or with the server
    int nextClient_ = 1;
    TextHandler textHandler_;
    BinaryHandler binaryHandler_;
    DisconnectHandler disconnectHandler_;
};

}  // namespace nolvi::sim
