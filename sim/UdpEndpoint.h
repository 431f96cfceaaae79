#pragma once

#include "sim/TrafficLog.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

class QUdpSocket;

namespace nolvi::sim {

// The road server's UDP port on loopback. Logs every datagram and remembers who sent the last
// one, since the server answers the rider's client at the address its packets come from.
class UdpEndpoint {
public:
    using Handler = std::function<void(const QByteArray& datagram)>;

    UdpEndpoint(QString channel, TrafficLog& log);
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    bool listen(quint16 port, QString* error);
    // Closes the port and binds a new free one; the last sender is forgotten.
    bool relisten(QString* error);
    quint16 port() const { return port_; }

    bool hasSender() const { return senderPort_ != 0; }
    QHostAddress lastSender() const { return sender_; }
    quint16 lastSenderPort() const { return senderPort_; }
    // False when nothing has been received yet or the send failed.
    bool sendToLastSender(const QByteArray& datagram);

    // Called after a datagram has been logged.
    void setHandler(Handler handler) { handler_ = std::move(handler); }

private:
    void onReadyRead();

    QString channel_;
    TrafficLog& log_;
    std::unique_ptr<QUdpSocket> socket_;
    quint16 port_ = 0;
    QHostAddress sender_;
    quint16 senderPort_ = 0;
    Handler handler_;
};

}  // namespace nolvi::sim
