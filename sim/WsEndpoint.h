#pragma once

#include "sim/TrafficLog.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWebSocketProtocol>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace nolvi::sim {

// A plain ws:// server on loopback (the gateway and the road server each have one). It logs
// every frame as it handles it; frames of these peers are JSON texts ending with "|||", which is
// kept (the app sends them as binary messages, a test tool may send text). Clients get ids from 1
// up, in order of connection. Received frames wait in a bounded queue per client and are handled in
// batches of at most kBatchMs, a frame of each waiting client in turn, so a flooding client neither
// grows the process nor keeps the others and the event loop waiting: once a queue is full its
// oldest frame goes, with one warning per burst (drops less than kBurstGapMs apart). A client that
// leaves has its last frames handled before its disconnect.
class WsEndpoint {
public:
    static constexpr qsizetype kMaxQueuedFrames = 1000;
    static constexpr qsizetype kMaxQueuedBytes = 8 << 20;
    // The largest message and the largest frame a client's socket assembles: a larger one
    // closes the link. Its read buffer holds one such frame with its header, and no more (the
    // socket only takes a frame whole, so a smaller buffer would stall the link), which keeps
    // the work of one read short.
    static constexpr quint64 kMaxMessageBytes = 4 << 20;
    static constexpr quint64 kMaxWireFrameBytes = (1 << 20) + 1024;
    static constexpr qint64 kReadBufferBytes = kMaxWireFrameBytes + 16;
    static constexpr int kBatchMs = 10;
    // Drops with less than this between them belong to one burst.
    static constexpr int kBurstGapMs = 1000;

    // A client's queue of received frames now, and the most it held.
    struct Backlog {
        qsizetype frames = 0;
        qsizetype bytes = 0;
        qsizetype peakFrames = 0;
        qsizetype peakBytes = 0;
        quint64 dropped = 0;  // frames dropped unhandled
    };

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
    // None for a client that is not connected.
    std::optional<Backlog> backlog(int client) const;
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
    struct Frame {
        QByteArray bytes;
        bool binary = true;
    };
    struct Client {
        QWebSocket* socket = nullptr;  // owned: deleted on disconnect or with the server
        std::deque<Frame> queue;
        Backlog backlog;
        QElapsedTimer lastDrop;     // invalid before the first drop
        bool disconnected = false;  // its disconnect waits behind its frames
    };

    void onNewConnection();
    void receive(int client, Frame frame);
    void onDisconnected(int client);
    void forget(int client);
    void drain();
    // Handles the oldest frame of `client`; false when it had none.
    bool handleNext(int client);
    void logEvent(int client, const QString& kind, const QByteArray& body = {});

    QString channel_;
    TrafficLog& log_;
    std::unique_ptr<QWebSocketServer> server_;
    QTimer* drainTimer_ = nullptr;  // a child of the server
    quint16 port_ = 0;
    std::map<int, Client> clients_;
    int nextClient_ = 1;
    TextHandler textHandler_;
    BinaryHandler binaryHandler_;
    DisconnectHandler disconnectHandler_;
};

}  // namespace nolvi::sim
