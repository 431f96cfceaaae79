#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

#include <optional>
#include <utility>

namespace nolvi::sim {

// Appends to a record of recent items that keeps the newest `max`: the oldest goes first.
template <typename T>
void appendRecent(QList<T>& list, T item, qsizetype max) {
    if (list.size() >= max) list.removeFirst();
    list.append(std::move(item));
}

// What the simulator's servers received recently, in arrival order: the newest kMaxEntries
// within kMaxBodyBytes of bodies, so a long demo run or a flood keeps a steady footprint. Filled on
// the Qt main thread; readable from any thread, so tests and a future worker can query it while
// servers run.
class TrafficLog {
public:
    static constexpr qsizetype kMaxEntries = 4000;
    static constexpr qsizetype kMaxBodyBytes = 32 << 20;

    using Pairs = QList<QPair<QString, QString>>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Entry {
        QString channel;  // "http", "gateway", "road-ws", "road-udp"
        // http: the method ("GET", "POST", ...); websockets: "connect", "text", "binary",
        // "disconnect"; udp: "datagram"
        QString kind;
        QString path;     // http: the path without its leading "/"
        Pairs query;      // http: decoded query items
        Headers headers;  // http
        Pairs form;       // http: decoded form fields of a form-encoded body
        QByteArray body;  // http body, websocket frame (UTF-8 for text) or datagram bytes
        int client = -1;  // websockets: the endpoint's client id
        QString peer;     // sockets: "address:port" of the sender
        QDateTime time;

        // Case-insensitive; empty when absent.
        QByteArray header(const QByteArray& name) const;
        bool hasField(const QString& name) const;
        QString field(const QString& name) const;  // empty when absent
        QString queryItem(const QString& name) const;
        // One line for a console: query items, headers, form fields and the body, with the
        // values of secret names (token, password, secret, session, cookie, authorization ...)
        // masked as "***" by their key, long values and bodies cut, control characters blanked.
        // A binary frame or datagram that is plain text shows as text; other bytes show in hex,
        // masked the same way first.
        QString describe() const;
    };

    // The form used for paths in queries and routes: no leading "/".
    static QString pathKey(QStringView path);

    // The oldest entries go to make room.
    void add(Entry entry);
    // Also print every new entry's describe() line through qInfo.
    void setEcho(bool echo);

    QList<Entry> entries() const;
    QList<Entry> entries(const QString& channel) const;
    QList<Entry> requests(const QString& path) const;
    std::optional<Entry> lastRequest(const QString& path) const;
    // Websocket text and binary frames of one channel, without connects and disconnects.
    QList<Entry> frames(const QString& channel) const;
    qsizetype size() const;
    void clear();

private:
    mutable QMutex mutex_;
    QList<Entry> entries_;
    qsizetype bodyBytes_ = 0;
    bool echo_ = false;
};

}  // namespace nolvi::sim
