#include "sim/TrafficLog.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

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

constexpr qsizetype kMaxShownValue = 60;
const QString kMask = QStringLiteral("***");

// Names whose values are credentials wherever they appear: JSON members, form fields, query
// items, headers. Lower case; a name holding one of the fragments counts too ("access_token").
bool isSecretName(const QString& name) {
    // "confirm" is the repeated password of the account forms.
    static const QStringList exact = {
        QStringLiteral("pwd"),    QStringLiteral("pass"),          QStringLiteral("cookie"),
        QStringLiteral("jwt"),    QStringLiteral("authorization"), QStringLiteral("set-cookie"),
        QStringLiteral("apikey"), QStringLiteral("api-key"),       QStringLiteral("confirm"),
    };
    static const QStringList fragments = {
        QStringLiteral("token"),  QStringLiteral("password"), QStringLiteral("passwd"),
        QStringLiteral("secret"), QStringLiteral("api_key"),  QStringLiteral("session"),
        QStringLiteral("_jwt"),   QStringLiteral("cookie"),   QStringLiteral("authorization"),
    };
    const QString key = QUrl::fromPercentEncoding(name.trimmed().toUtf8()).toLower();
    if (exact.contains(key)) return true;
    for (const QString& fragment : fragments) {
        if (key.contains(fragment)) return true;
    }
    return false;
}

// End of the JSON string starting at `open` (a quote): the index after its closing quote, or
// the text's end when it is cut off.
qsizetype stringEnd(const QString& text, qsizetype open) {
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\')) {
            ++i;
        } else if (text[i] == QLatin1Char('"')) {
            return i + 1;
        }
    }
    return text.size();
}

// End of the JSON value starting at `start`: a string, a nested object or list (balanced, its
// strings skipped), or a bare word up to the next separator. Cut-off text ends at the end.
qsizetype valueEnd(const QString& text, qsizetype start) {
    if (start >= text.size()) return start;
    const QChar first = text[start];
    if (first == QLatin1Char('"')) return stringEnd(text, start);
    if (first == QLatin1Char('{') || first == QLatin1Char('[')) {
        int depth = 0;
        for (qsizetype i = start; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('"')) {
                i = stringEnd(text, i) - 1;
            } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                ++depth;
            } else if ((c == QLatin1Char('}') || c == QLatin1Char(']')) && --depth == 0) {
                return i + 1;
            }
        }
        return text.size();
    }
    qsizetype i = start;
    while (i < text.size() && !QStringLiteral(",}] \t\r\n").contains(text[i])) ++i;
    return i;
}

// Masks the values of secret members by their key, whatever the value's type, and keeps the
// rest of the text as it was (also when it is not JSON at all or cut off).
QString maskJsonMembers(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('"')) {
            out += text[i++];
            continue;
        }
        const qsizetype end = stringEnd(text, i);
        out += text.mid(i, end - i);
        qsizetype colon = end;
        while (colon < text.size() && text[colon].isSpace()) ++colon;
        if (end - i >= 2 && colon < text.size() && text[colon] == QLatin1Char(':')) {
            const QString key = text.mid(i + 1, end - i - 2);
            if (isSecretName(key)) {
                qsizetype value = colon + 1;
                while (value < text.size() && text[value].isSpace()) ++value;
                out += text.mid(end, value - end) + QLatin1Char('"') + kMask + QLatin1Char('"');
                i = valueEnd(text, value);
                continue;
            }
        }
        i = end;
    }
    return out;
}

// key=value pairs in free text (a query or form written into a frame).
QString maskPairs(QString text) {
    static const QRegularExpression pair(
        QStringLiteral(R"re((^|[?&;,\s])([^=?&;,\s"]+)=([^&;,\s"]*))re"));
    QString out;
    qsizetype last = 0;
    auto it = pair.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!isSecretName(m.captured(2))) continue;
        out += text.mid(last, m.capturedStart(3) - last) + kMask;
        last = m.capturedEnd(3);
    }
    return out + text.mid(last);
}

QString maskText(const QString& text) {
    return maskPairs(maskJsonMembers(text));
}

QString shortened(QString text, qsizetype limit) {
    if (text.size() > limit) text = text.left(limit) + QStringLiteral("...");
    return text;
}

// "name=value, ..." with secret values masked and long values cut; control characters shown
// as blanks, so a peer's text cannot steer the console.
QString listed(const TrafficLog::Pairs& pairs) {
    QStringList parts;
    for (const auto& [name, value] : pairs) {
        QString shown = isSecretName(name) ? kMask : shortened(value, kMaxShownValue);
        for (QChar& c : shown) {
            if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
        }
        parts << name + QLatin1Char('=') + shown;
    }
    return parts.join(QStringLiteral(", "));
}

// The bytes as text when they are UTF-8 without control characters other than line breaks and
// tabs; none for anything else (sensor packets, binary payloads).
std::optional<QString> plainText(const QByteArray& bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r') && c != QLatin1Char('\t'))
            return std::nullopt;
    }
    return text;
}

QString printable(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    }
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
        line += QLatin1Char(' ') + printable(path);
        line += QStringLiteral(" %1 bytes").arg(body.size());
        if (!query.isEmpty()) line += QStringLiteral(" | query: ") + listed(query);
        if (!headers.isEmpty()) {
            Pairs shown;
            for (const auto& [name, value] : headers) {
                shown.append({QString::fromLatin1(name), QString::fromUtf8(value)});
            }
            line += QStringLiteral(" | headers: ") + listed(shown);
        }
        if (!form.isEmpty()) {
            line += QStringLiteral(" | form: ") + listed(form);
        } else if (!body.isEmpty()) {
            // Masked over the whole body before it is cut, so a cut never splits a mask.
            line += QStringLiteral(" | body: ") +
                    printable(shortened(maskText(QString::fromUtf8(body)), kMaxShownBody));
        }
        return line;
    }
    if (client >= 0) line += QStringLiteral(" #%1").arg(client);
    if (!peer.isEmpty()) line += QStringLiteral(" from ") + peer;
    if (kind == QLatin1String("text")) {
        line += QStringLiteral(": ") +
                printable(shortened(maskText(QString::fromUtf8(body)), kMaxShownBody));
    } else if (const std::optional<QString> text = plainText(body)) {
        // The app sends its "JSON|||" frames as binary messages: they carry tokens as text does.
        line += QStringLiteral(": ") + printable(shortened(maskText(*text), kMaxShownBody));
    } else if (!body.isEmpty()) {
        // Byte for byte, so a secret member inside other bytes is masked too.
        const QByteArray masked = maskText(QString::fromLatin1(body)).toLatin1();
        line +=
            QStringLiteral(": ") + QString::fromLatin1(masked.left(kMaxShownBody / 2).toHex(' '));
        if (masked.size() > kMaxShownBody / 2) line += QStringLiteral(" ...");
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
    while (!entries_.isEmpty() &&
           (entries_.size() >= kMaxEntries || bodyBytes_ + entry.body.size() > kMaxBodyBytes)) {
        bodyBytes_ -= entries_.front().body.size();
        entries_.removeFirst();
    }
    bodyBytes_ += entry.body.size();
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
    bodyBytes_ = 0;
}

}  // namespace nolvi::sim
