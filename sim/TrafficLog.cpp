#include "sim/TrafficLog.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRegularExpression>

namespace nolvi::sim {

namespace {

constexpr qsizetype kMaxShownBody = 200;

QString findPair(const TrafficLog::Pairs& pairs, const QString& name, bool* found = nullptr) {
    for (const auto& [key, value] : pairs) {
        if (key == name) {
            if (found) *found = true;
            return value;
        }
    }
    if (found) *found = false;
    return {};
}

// Console lines must never carry a session secret, so mask JSON values of such keys.
QString maskSecrets(QString text) {
    static const QRegularExpression secret(
        QStringLiteral(R"re(("(?:token|password)"\s*:\s*")(?:[^"\\]|\\.)*")re"));
    text.replace(secret, QStringLiteral("\\1***\""));
    return text;
}

}  // namespace

QByteArray TrafficLog::Entry::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

bool TrafficLog::Entry::hasField(const QString& name) const {
    bool found = false;
    findPair(form, name, &found);
    return found;
}

QString TrafficLog::Entry::field(const QString& name) const {
    return findPair(form, name);
}

QString TrafficLog::Entry::queryItem(const QString& name) const {
    return findPair(query, name);
}

QString TrafficLog::Entry::describe() const {
    QString line = channel + QLatin1Char(' ') + kind;
    if (channel == QLatin1String("http")) {
        line += QLatin1Char(' ') + path;
        if (!query.isEmpty()) line += QStringLiteral(" (%1 query items)").arg(query.size());
        if (!form.isEmpty()) line += QStringLiteral(" (%1 form fields)").arg(form.size());
        line += QStringLiteral(" %1 bytes").arg(body.size());
        return line;
    }
    if (client >= 0) line += QStringLiteral(" #%1").arg(client);
    if (!peer.isEmpty()) line += QStringLiteral(" from ") + peer;
    if (kind == QLatin1String("text")) {
        QString text = maskSecrets(QString::fromUtf8(body));
        if (text.size() > kMaxShownBody) text = text.left(kMaxShownBody) + QStringLiteral("...");
        line += QStringLiteral(": ") + text;
    } else if (!body.isEmpty()) {
        QByteArray hex = body.left(kMaxShownBody / 2).toHex(' ');
        line += QStringLiteral(": ") + QString::fromLatin1(hex);
        if (body.size() > kMaxShownBody / 2) line += QStringLiteral(" ...");
    }
    return line;
}

QString TrafficLog::pathKey(QStringView path) {
    while (path.startsWith(QLatin1Char('/'))) path = path.mid(1);
    return path.toString();
}

void TrafficLog::add(Entry entry) {
    if (!entry.time.isValid()) entry.time = QDateTime::currentDateTimeUtc();
    QMutexLocker lock(&mutex_);
    if (echo_) qInfo().noquote() << entry.describe();
    entries_.append(std::move(entry));
}

void TrafficLog::setEcho(bool echo) {
    QMutexLocker lock(&mutex_);
    echo_ = echo;
}

QList<TrafficLog::Entry> TrafficLog::entries() const {
    QMutexLocker lock(&mutex_);
    return entries_;
}

QList<TrafficLog::Entry> TrafficLog::entries(const QString& channel) const {
    QMutexLocker lock(&mutex_);
    QList<Entry> result;
    for (const Entry& entry : entries_) {
        if (entry.channel == channel) result.append(entry);
    }
    return result;
}

QList<TrafficLog::Entry> TrafficLog::requests(const QString& path) const {
    const QString key = pathKey(path);
    QMutexLocker lock(&mutex_);
    QList<Entry> result;
    for (const Entry& entry : entries_) {
        if (entry.channel == QLatin1String("http") && entry.path == key) result.append(entry);
    }
    return result;
}

std::optional<TrafficLog::Entry> TrafficLog::lastRequest(const QString& path) const {
    const QString key = pathKey(path);
    QMutexLocker lock(&mutex_);
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it) {
        if (it->channel == QLatin1String("http") && it->path == key) return *it;
    }
    return std::nullopt;
}

QList<TrafficLog::Entry> TrafficLog::frames(const QString& channel) const {
    QMutexLocker lock(&mutex_);
    QList<Entry> result;
    for (const Entry& entry : entries_) {
        if (entry.channel == channel &&
            (entry.kind == QLatin1String("text") || entry.kind == QLatin1String("binary"))) {
            result.append(entry);
        }
    }
    return result;
}

qsizetype TrafficLog::size() const {
    QMutexLocker lock(&mutex_);
    return entries_.size();
}

void TrafficLog::clear() {
    QMutexLocker lock(&mutex_);
    entries_.clear();
}

}  // namespace nolvi::sim
