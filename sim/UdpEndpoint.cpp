/*
 * Takes datagrams from a loopback socket as the event loop reports them: each one updates the last
 * sender, is logged and then goes to the handler, which can therefore answer at once through
 * sendToLastSender.
 */
#include "sim/UdpEndpoint.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace nolvi::sim {

UdpEndpoint::UdpEndpoint(QString channel, TrafficLog& log)
    : channel_(std::move(channel)), log_(log), socket_(std::make_unique<QUdpSocket>()) {
    QObject::connect(socket_.get(), &QUdpSocket::readyRead, socket_.get(),
                     [this] { onReadyRead(); });
}

// Defined here, where QUdpSocket is a complete type, as the unique_ptr needs to delete it.
UdpEndpoint::~UdpEndpoint() = default;

bool UdpEndpoint::listen(quint16 port, QString* error) {
    if (!socket_->bind(QHostAddress::LocalHost, port)) {
        if (error) {
            *error = QStringLiteral("%1: cannot bind 127.0.0.1:%2: %3")
                         .arg(channel_)
                         .arg(port)
                         .arg(socket_->errorString());
        }
        return false;
    }
    // Read back from the socket, because binding port 0 lets the system pick one.
    port_ = socket_->localPort();
    return true;
}

bool UdpEndpoint::relisten(QString* error) {
    socket_->close();
    sender_.clear();
    // Port 0 marks "no sender", so sends are refused until a new datagram arrives.
    senderPort_ = 0;
    return listen(0, error);
}

bool UdpEndpoint::sendToLastSender(const QByteArray& datagram) {
    if (!hasSender()) return false;
    return socket_->writeDatagram(datagram, sender_, senderPort_) == datagram.size();
}

void UdpEndpoint::onReadyRead() {
    // Drains the queue, since one readyRead can stand for several datagrams.
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        if (!datagram.isValid()) break;
        sender_ = datagram.senderAddress();
        senderPort_ = static_cast<quint16>(datagram.senderPort());
        TrafficLog::Entry entry;
        entry.channel = channel_;
        entry.kind = QStringLiteral("datagram");
        entry.body = datagram.data();
        entry.peer = sender_.toString() + QLatin1Char(':') + QString::number(senderPort_);
        log_.add(std::move(entry));
        if (handler_) handler_(datagram.data());
    }
}

}  // namespace nolvi::sim
