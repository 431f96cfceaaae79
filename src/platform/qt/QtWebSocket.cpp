/*
 * Turns the signals of one QWebSocket, and the outcome of each send, into callbacks handed to the
 * dispatch link. Deliver carries them all with a weak pointer, so a callback whose socket object
 * is gone is dropped. Message bytes, error text and close code are captured when the signal fires,
 * since the QWebSocket may have moved on by the time the callback runs.
 */
#include "platform/qt/QtWebSocket.h"

#include <QUrl>
#include <QWebSocket>

#include "platform/Log.h"

namespace nolvi {

namespace {
// A larger frame than this is a broken or hostile peer.
constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;
}  // namespace

QtWebSocket::QtWebSocket(std::shared_ptr<QtDispatchLink> link)
    : link_(std::move(link)), socket_(std::make_unique<QWebSocket>()) {
    socket_->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
}

QtWebSocket::~QtWebSocket() {
    // Disconnecting first keeps signals raised by abort() from running lambdas that hold this
    // half-destroyed object.
    socket_->disconnect();
    socket_->abort();
}

void QtWebSocket::Wire() {
    // Connect may be called again on the same QWebSocket; wiring it twice would deliver each event
    // twice.
    if (wired_) return;
    wired_ = true;
    QWebSocket* s = socket_.get();
    QObject::connect(s, &QWebSocket::connected, s, [this] {
        Deliver([](QtWebSocket& w) {
            if (w.onOpen) w.onOpen();
        });
    });
    QObject::connect(s, &QWebSocket::binaryMessageReceived, s, [this](const QByteArray& data) {
        Deliver([bytes = data.toStdString()](QtWebSocket& w) {
            if (w.onMessage) w.onMessage(bytes, true);
        });
    });
    QObject::connect(s, &QWebSocket::textMessageReceived, s, [this](const QString& text) {
        Deliver([t = text.toStdString()](QtWebSocket& w) {
            if (w.onMessage) w.onMessage(t, false);
        });
    });
    // Qt 6.4 names this signal error(); later versions errorOccurred().
    QObject::connect(s, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), s,
                     [this](QAbstractSocket::SocketError) {
                         Deliver([e = socket_->errorString().toStdString()](QtWebSocket& w) {
                             if (w.onError) w.onError(e);
                         });
                     });
    QObject::connect(s, &QWebSocket::disconnected, s, [this] {
        Deliver([code = int(socket_->closeCode())](QtWebSocket& w) {
            if (w.onClose) w.onClose(code);
        });
    });
}

void QtWebSocket::Deliver(std::function<void(QtWebSocket&)> fn) {
    link_->Post([weak = weak_from_this(), fn = std::move(fn)] {
        if (auto self = weak.lock()) fn(*self);
    });
}

void QtWebSocket::Connect(const std::string& url) {
    Wire();
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != "ws" && u.scheme() != "wss") || u.host().isEmpty()) {
        Log::Warning("WebSocket: refused an address that is not ws:// or wss://");
        Deliver([](QtWebSocket& w) {
            if (w.onError) w.onError("invalid address");
        });
        return;
    }
    // A new Connect replaces a connection that is open or still being made.
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
    socket_->open(u);
}

void QtWebSocket::ReportSent(long long taken, bool empty) {
    WebSocketSendResult result;
    // Qt takes the whole message or nothing; nothing taken from a non-empty message is a
    // failure of the socket (not open, or its write failed).
    if (taken <= 0 && !empty) {
        result.outcome = WebSocketSendResult::Outcome::IoError;
        // The state tells the two failures apart: still connected means the write failed, anything
        // else that the socket was not open for sending.
        result.errorKind = socket_->state() == QAbstractSocket::ConnectedState ? "SocketError"
                                                                               : "InvalidOperation";
        result.message = socket_->errorString().toStdString();
        if (result.message.empty() || result.message == "Unknown error")
            result.message = "the socket took no bytes";
    }
    Deliver([result](QtWebSocket& w) {
        if (w.onSent) w.onSent(result);
    });
}

void QtWebSocket::SendBinary(const std::string& bytes) {
    const qint64 taken =
        socket_->sendBinaryMessage(QByteArray(bytes.data(), qsizetype(bytes.size())));
    // For an empty message Qt reports 0 bytes even on success, so emptiness is passed along to
    // keep it from counting as a failure.
    ReportSent(taken, bytes.empty());
}

void QtWebSocket::SendText(const std::string& text) {
    // The text is read as UTF-8 on its way into QString, so invalid bytes would not arrive as
    // given; such data belongs in SendBinary.
    const qint64 taken = socket_->sendTextMessage(QString::fromStdString(text));
    ReportSent(taken, text.empty());
}

void QtWebSocket::Close() {
    // Starts the closing handshake and does not wait for it; onClose follows from the disconnected
    // signal.
    socket_->close();
}

bool QtWebSocket::IsOpen() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

WebSocket::ReadyState QtWebSocket::GetReadyState() const {
    switch (socket_->state()) {
        case QAbstractSocket::ConnectedState:
            return ReadyState::Open;
        case QAbstractSocket::ClosingState:
            return ReadyState::Closing;
        case QAbstractSocket::HostLookupState:
        case QAbstractSocket::ConnectingState:
            return ReadyState::Connecting;
        default:
            // An unconnected socket is Idle until the first Connect and Closed afterwards, even if
            // that Connect refused its address.
            return wired_ ? ReadyState::Closed : ReadyState::Idle;
    }
}

}  // namespace nolvi
