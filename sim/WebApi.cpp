/*
 * Serves the app's web API on the loopback address and misbehaves on request. Each request is
 * logged, then matched with a planned fault or delay, then routed to a handler, whose reply goes
 * out at once, later, damaged or not at all. Late replies and raw-socket replies are parked, and
 * endless bodies are pumped as streams; both are kept by number and dropped with their connection.
 * Accounts are keyed by lower-case e-mail, and login adds a token to the sessions that later
 * requests are checked against. API errors mostly travel as HTTP 200 with the real status inside a
 * JSON envelope.
 */
#include "sim/WebApi.h"

#include "sim/Fixtures.h"
#include "sim/NodeFiles.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace nolvi::sim {

namespace {

// Stands in stored texts until a reply is built, because the port is known only after listen.
const QString kBasePlaceholder = QStringLiteral("${base}");

// The text becomes the kind of the log entry, which handlers compare with "POST".
QString methodName(QHttpServerRequest::Method method) {
    using M = QHttpServerRequest::Method;
    switch (method) {
        case M::Get:
            return QStringLiteral("GET");
        case M::Put:
            return QStringLiteral("PUT");
        case M::Delete:
            return QStringLiteral("DELETE");
        case M::Post:
            return QStringLiteral("POST");
        case M::Head:
            return QStringLiteral("HEAD");
        case M::Options:
            return QStringLiteral("OPTIONS");
        case M::Patch:
            return QStringLiteral("PATCH");
        case M::Connect:
            return QStringLiteral("CONNECT");
        case M::Trace:
            return QStringLiteral("TRACE");
        default:
            return QStringLiteral("UNKNOWN");
    }
}

// Used when an Oversize fault names no size of its own; the next constant does the same for
// Truncated.
constexpr qint64 kDefaultOversizeBytes = 20 * 1024 * 1024;
constexpr qint64 kDefaultMissingBytes = 1000;
constexpr qint64 kStreamChunk = 64 * 1024;
// Kept queued on an endless body's socket: enough to keep loopback busy, little memory.
constexpr qint64 kStreamBuffered = 256 * 1024;

// Needed only for replies written by hand on the socket; QHttpServer words the others itself.
QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 307:
            return "Temporary Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Status line and headers of a reply written on the raw connection.
QByteArray head(int status, const QByteArray& contentType, const QList<QByteArray>& headers) {
    // Headers are passed as finished lines without their line ends. The caller has to state the
    // body's length or chunked encoding itself.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    // A redirect passes no content type, so the header is left out there.
    if (!contentType.isEmpty()) out += "Content-Type: " + contentType + "\r\n";
    for (const QByteArray& header : headers) out += header + "\r\n";
    return out + "\r\n";
}

QByteArray chunk(const QByteArray& data) {
    // Chunked encoding wants the size in hex: 65536 bytes are announced as "10000". Empty data
    // would come out as the end mark of the body, so callers must not pass any.
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// The body grown to at least `size` bytes and still the same JSON: a member is added to an
// object, trailing blanks to anything else.
QByteArray padded(QByteArray body, qint64 size) {
    const qint64 missing = size - body.size();
    // A body that is already long enough is returned unchanged, never shortened.
    if (missing <= 0) return body;
    const qsizetype close = body.lastIndexOf('}');
    const QByteArray member = ",\"padding\":\"\"";
    // The frame of the extra member takes 13 bytes, so it is used only when more than that is
    // missing. The filler starts with a comma, so the object must already have a member, as an
    // envelope does.
    if (close > 0 && body.trimmed().endsWith('}') && missing > member.size()) {
        // The result has exactly the wanted size: {"a":1} has 7 bytes, and for 30 the 23 missing
        // ones are 13 of frame and 10 of "x".
        QByteArray filler = ",\"padding\":\"" + QByteArray(missing - member.size(), 'x') + '"';
        body.insert(close, filler);
        return body;
    }
    // Blanks after a JSON value are ignored by a parser, so this works for any kind of body.
    return body + QByteArray(missing, ' ');
}

// A small product picture (a 16 x 16 JPEG, blue-grey gradient): enough for the app to decode
// and cache, the same for every product.
const unsigned char kProductJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x01, 0x00, 0x64,
    0x00, 0x64, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x0d, 0x09, 0x0a, 0x0b, 0x0a, 0x08, 0x0d,
    0x0b, 0x0a, 0x0b, 0x0e, 0x0e, 0x0d, 0x0f, 0x13, 0x20, 0x15, 0x13, 0x12, 0x12, 0x13, 0x27, 0x1c,
    0x1e, 0x17, 0x20, 0x2e, 0x29, 0x31, 0x30, 0x2e, 0x29, 0x2d, 0x2c, 0x33, 0x3a, 0x4a, 0x3e, 0x33,
    0x36, 0x46, 0x37, 0x2c, 0x2d, 0x40, 0x57, 0x41, 0x46, 0x4c, 0x4e, 0x52, 0x53, 0x52, 0x32, 0x3e,
    0x5a, 0x61, 0x5a, 0x50, 0x60, 0x4a, 0x51, 0x52, 0x4f, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x0e, 0x0e,
    0x0e, 0x13, 0x11, 0x13, 0x26, 0x15, 0x15, 0x26, 0x4f, 0x35, 0x2d, 0x35, 0x4f, 0x4f, 0x4f, 0x4f,
    0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f,
    0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f,
    0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0xff, 0xc0,
    0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xff, 0xc4, 0x00, 0x1f, 0x00, 0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
    0x0a, 0x0b, 0xff, 0xc4, 0x00, 0xb5, 0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03, 0x05,
    0x05, 0x04, 0x04, 0x00, 0x00, 0x01, 0x7d, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21,
    0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23,
    0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17,
    0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a,
    0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a,
    0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7,
    0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5,
    0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xff, 0xc4, 0x00, 0x1f, 0x01, 0x00, 0x03,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0xff, 0xc4, 0x00, 0xb5, 0x11, 0x00,
    0x02, 0x01, 0x02, 0x04, 0x04, 0x03, 0x04, 0x07, 0x05, 0x04, 0x04, 0x00, 0x01, 0x02, 0x77, 0x00,
    0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
    0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15,
    0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27,
    0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6,
    0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4,
    0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9,
    0xfa, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0xc6,
    0x55, 0xa9, 0x55, 0x69, 0x55, 0x6a, 0x55, 0x5a, 0xed, 0xe6, 0x31, 0xa7, 0x23, 0xff, 0xd9,
};

// The demo rider's owned products: one picture per kind, the kit in both gender variants, and
// glasses whose picture the simulator lacks, so a client sees a missing picture too.
QJsonArray demoProducts() {
    const auto product = [](int id, const char* name, int type, const char* details, int asset,
                            double weight, const char* created) {
        return QJsonObject{
            {"id", id},
            {"name", name},
            {"type", type},
            {"details", details},
            {"asset_id", asset},
            {"weight", weight},
            {"renders_url", "${base}images/renders"},
            {"snapshots_url", QStringLiteral("${base}") + WebApi::kProductPicturesPath},
            {"created_at", created}};
    };
    // The asset numbers tie in with the picture names in addAccountRoutes: 20, 7 and 10 occur
    // there, while 5, the glasses, does not.
    return QJsonArray{
        product(101, "Granite Road", 0, "An endurance frame for long days.", 20, 8.2,
                "2023-01-05 10:00:00"),
        product(102, "Vent Aero", 3, "A light helmet with wide vents.", 7, 0.3,
                "2023-02-11 09:30:00"),
        product(103, "Club Kit", 6, "The club's jersey and bib shorts.", 10, 0.4,
                "2023-03-20 18:15:00"),
        product(104, "Dusk Shades", 4, "Glasses for low light.", 5, 0.03, "2023-04-02 07:45:00"),
    };
}

// Every "${base}" in the texts of a JSON value replaced.
QJsonValue withBase(const QJsonValue& value, const QString& base) {
    // Works on a copy, so the stored value keeps its placeholder and can be resolved again for
    // each reply.
    if (value.isString()) return value.toString().replace(kBasePlaceholder, base);
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray()) out.append(withBase(item, base));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        // Only values are resolved, at any depth; the keys stay as they are.
        for (auto it = out.begin(); it != out.end(); ++it) *it = withBase(*it, base);
        return out;
    }
    // Numbers, booleans and null pass through unchanged.
    return value;
}

// Builds a reply without the JSON envelope; envelope itself uses it for its finished text.
WebApi::Reply raw(int httpStatus, QByteArray contentType, QByteArray body) {
    WebApi::Reply reply;
    reply.httpStatus = httpStatus;
    reply.contentType = std::move(contentType);
    reply.body = std::move(body);
    return reply;
}

}  // namespace

// A request answered later (Late), not at all (Never), or on the raw connection (kept until the
// connection goes, so the server class never writes behind the raw bytes). The socket is
// watched because the client may give up first; writing to it then must not happen.
struct WebApi::Parked {
    Parked(QHttpServerResponder&& r, Reply rep, Fault f)
        : responder(std::move(r)),
          socket(responder.socket()),
          reply(std::move(rep)),
          fault(std::move(f)) {}
    // Must stay declared before socket: members are initialized in the order of declaration, and
    // the socket is asked from the responder already moved in here.
    QHttpServerResponder responder;
    // Turns null by itself when the server deletes the socket.
    QPointer<QTcpSocket> socket;
    Reply reply;
    Fault fault;
};

// An endless body: chunks are queued while little is waiting on the socket, so memory stays
// flat and the stream ends with the connection.
struct WebApi::Stream {
    QPointer<QTcpSocket> socket;
    // Counts the filler bytes only, not the opening JSON text or the chunk framing.
    qint64 sent = 0;
    qint64 limit = 0;  // 0: no end
};

WebApi::WebApi(TrafficLog& log)
    : log_(log), server_(std::make_unique<QHttpServer>()), streamContext_(new QObject) {
    const QJsonDocument servers = Fixtures::json(QStringLiteral("servers.json"));
    // Without a readable list in the fixture, servers_ keeps its initial value.
    if (servers.isArray()) servers_ = servers.array();
    // addRoute replaces a handler of the same path, so where two groups share a path, the later
    // call wins.
    addDefaultRoutes();
    addAuthRoutes();
    addAccountRoutes();
    addCatalogRoutes();
    addSupportRoutes();
    addProfileRoutes();
    addRegisterRoutes();
    addRideRoutes();
    addServiceRoutes();
    addPrefsRoutes();
    addHomeRoutes();
    // These fields override the defaults of userObject, so the demo rider needs to name only what
    // differs.
    addAccount(kDemoEmail, kDemoPassword,
               QJsonObject{{"short_name", kDemoShortName},
                           {"country", QJsonObject{{"id", 75},
                                                   {"code1", kDemoCountryCode},
                                                   {"name", "France"},
                                                   {"hidden", 0}}}},
               demoProducts());
    // The demo rider sets an FTP, may choose between two servers and rides with Strava linked.
    accounts_[QString(kDemoEmail).toLower()].fields.insert("ftp", 250);
    // The key has to be in lower case, as addAccount stores it; with another spelling the brackets
    // would create a second, empty account.
    accounts_[QString(kDemoEmail).toLower()].fields.insert("super_user", 1);
    setServiceLinked(kDemoEmail, "strava", true);
    addEventRoutes();
    addOrvaneRoutes();
    addOrganizeRoutes();
    addGearRoutes();
    addQuizRoutes();
    // A request that matches no route of QHttpServer itself arrives here, and onRequest then looks
    // it up in routes_. That way logging, faults and the session check come before any handler.
    server_->setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            onRequest(request, std::move(responder));
        });
}

// The order of teardown matters, because sockets that go down with the server would otherwise
// signal into maps that are being destroyed.
WebApi::~WebApi() {
    // Deleting the context object cuts the stream connections first, so no socket signal can reach
    // streams_ any more.
    streamContext_.reset();
    streams_.clear();
    // Parked responders only point at sockets the server owns; drop them first.
    parked_.clear();
    server_.reset();
}

bool WebApi::listen(quint16 port, QString* error) {
    // Port 0 lets the system choose a free port. What is kept is the port really bound, or 0 on
    // failure.
    port_ = server_->listen(QHostAddress::LocalHost, port);
    if (port_ == 0 && error) {
        *error = QStringLiteral("web API: cannot listen on 127.0.0.1:%1").arg(port);
    }
    return port_ != 0;
}

// Meaningful only after a successful listen. The closing slash is part of it, since texts such as
// "${base}images/renders" add none.
QString WebApi::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port_);
}

void WebApi::addRoute(const QString& path, Handler handler) {
    // The path goes through the same pathKey as an incoming request's, so both spellings meet. A
    // second handler for a path replaces the first.
    routes_.insert(TrafficLog::pathKey(path), std::move(handler));
}

void WebApi::setFault(const QString& path, Fault fault) {
    // One fault per path: a new one replaces the old, along with its remaining count.
    faults_.insert(TrafficLog::pathKey(path), fault);
}

void WebApi::clearFault(const QString& path) {
    faults_.remove(TrafficLog::pathKey(path));
}

// Resets the faults by path and the special failure switches below. The fixed delays by path and
// the server status are left as they are.
void WebApi::clearFaults() {
    faults_.clear();
    imageDelays_.clear();
    imageFailures_.clear();
    segmentsDelays_.clear();
    segmentsFailures_.clear();
    homeListsFail_ = false;
    gearListsFail_ = false;
    organizeErrorTimes_ = 0;
    quickRideServersWithheld_ = false;
    orvaneDeletesWithheld_ = false;
    orvaneAttachFails_ = false;
}

void WebApi::setServerStatus(int status, int interval) {
    serverStatus_ = status;
    serverStatusInterval_ = interval;
    // Setting a normal status also ends a forced error; otherwise the error would go on hiding it.
    serverStatusError_.reset();
}

void WebApi::setServerStatusError(int status, const QString& message) {
    // While this is set, "server/status" answers with the error and the normal status waits behind
    // it.
    serverStatusError_ = std::make_pair(status, message);
}

void WebApi::setServers(const QJsonArray& servers) {
    servers_ = servers;
}

// The status given here goes into the JSON only, and HTTP says 200 even for a 401. A caller that
// wants a real HTTP error changes httpStatus afterwards, as faultReply does for Http500.
WebApi::Reply WebApi::envelope(int status, const QString& message, const QJsonValue& data,
                               const QJsonValue& errorMessages) {
    QJsonObject object{
        {"status", status},
        {"message", message},
        {"timestamp", static_cast<int>(QDateTime::currentSecsSinceEpoch())},
        {"error_messages", errorMessages},
        {"data", data},
    };
    return raw(200, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact));
}

TrafficLog::Pairs WebApi::decodeForm(const QByteArray& encoded) {
    // A literal "+" is a blank in form encoding; an encoded plus arrives as "%2B" and survives.
    QByteArray text = encoded;
    // Done before the percent decoding, or the two kinds of plus could no longer be told apart:
    // "a+b%2Bc" becomes "a%20b%2Bc" and then "a b+c".
    text.replace('+', "%20");
    const QUrlQuery query(QString::fromUtf8(text));
    return query.queryItems(QUrl::FullyDecoded);
}

// Takes a request from the log to its answer. A fault set for the path comes first, then a delay
// from hookDelayMs, then a fixed delay for the path; the first that applies decides.
void WebApi::onRequest(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    Request entry;
    entry.channel = QStringLiteral("http");
    entry.kind = methodName(request.method());
    // This normalized form is the key for faults, delays and routes alike.
    entry.path = TrafficLog::pathKey(request.url().path());
    entry.query = decodeForm(request.url().query(QUrl::FullyEncoded).toUtf8());
    entry.headers = request.headers();
    entry.body = request.body();
    // Other content types leave the form empty, so hasField finds nothing; their body is still
    // kept raw.
    if (entry.header("content-type").contains("application/x-www-form-urlencoded")) {
        entry.form = decodeForm(entry.body);
    }
    if (QTcpSocket* socket = responder.socket()) {
        entry.peer = socket->peerAddress().toString() + QLatin1Char(':') +
                     QString::number(socket->peerPort());
    }
    // Logged before the fault is looked up, so a request that is never answered is recorded too.
    log_.add(entry);

    // This uses up one turn of a counted fault, so it must be called once per request.
    Fault fault = takeFault(entry.path);
    if (fault.kind == Fault::None) {
        // A negative delay means no answer at all, here and for the fixed delays below.
        if (const auto delay = hookDelayMs(entry))
            fault = *delay < 0 ? Fault(Fault::Never) : Fault(Fault::Late, *delay);
    }
    if (fault.kind == Fault::None && delays_.contains(entry.path)) {
        const int delay = delays_.value(entry.path);
        fault = delay < 0 ? Fault(Fault::Never) : Fault(Fault::Late, delay);
    }
    if (fault.kind == Fault::Never) {
        // The handler is not run. The responder is only kept, so the client waits on an open
        // connection.
        park(std::move(responder), {}, fault, -1);
        return;
    }
    // These kinds need the real reply, whether to delay, pad or cut it. The others replace it, and
    // their handler does not run.
    const bool routed = fault.kind == Fault::None || fault.kind == Fault::Late ||
                        fault.kind == Fault::Oversize || fault.kind == Fault::Truncated;
    // The handler runs now even if the answer is late, so its changes take effect on arrival and
    // the reply shows the state of that moment.
    Reply reply = routed ? route(entry) : faultReply(fault.kind);
    // A delay can come with other kinds as well, for instance an error page that arrives late.
    if (fault.delayMs > 0) {
        park(std::move(responder), std::move(reply), fault, fault.delayMs);
        return;
    }
    answer(std::move(responder), reply, fault);
}

// The kinds QHttpServer cannot produce, because length, framing or ending of the reply must be
// wrong or unusual.
bool WebApi::writesRaw(Fault::Kind kind) {
    return kind == Fault::Oversize || kind == Fault::Endless || kind == Fault::Truncated ||
           kind == Fault::Redirect307;
}

void WebApi::answer(QHttpServerResponder&& responder, const Reply& reply, const Fault& fault) {
    if (!writesRaw(fault.kind)) {
        responder.write(reply.body, {{"Content-Type", reply.contentType}},
                        static_cast<QHttpServerResponder::StatusCode>(reply.httpStatus));
        return;
    }
    // Fetched before the responder is moved away on the next line.
    QTcpSocket* socket = responder.socket();
    // Parked without a timer: the responder stays until the socket is destroyed, while the reply
    // is written past it.
    park(std::move(responder), {}, fault, -1);
    if (socket) writeRaw(socket, reply, fault);
}

void WebApi::writeRaw(QTcpSocket* socket, const Reply& reply, const Fault& fault) {
    switch (fault.kind) {
        case Fault::Oversize: {
            // fault.bytes is the wanted total size of the body, not an addition to it.
            const QByteArray body =
                padded(reply.body, fault.bytes > 0 ? fault.bytes : kDefaultOversizeBytes);
            socket->write(head(reply.httpStatus, reply.contentType,
                               {"Content-Length: " + QByteArray::number(body.size())}));
            socket->write(body);
            return;
        }
        case Fault::Truncated: {
            // Here fault.bytes is what will be missing: a 200-byte body is announced as 1200 by
            // default, and the connection closes after 200.
            const qint64 promised =
                reply.body.size() + (fault.bytes > 0 ? fault.bytes : kDefaultMissingBytes);
            socket->write(
                head(reply.httpStatus, reply.contentType,
                     {"Content-Length: " + QByteArray::number(promised), "Connection: close"}));
            socket->write(reply.body);
            socket->disconnectFromHost();  // after the queued bytes are out
            return;
        }
        case Fault::Redirect307:
            socket->write(
                head(307, {}, {"Location: " + fault.location.toUtf8(), "Content-Length: 0"}));
            return;
        // The reply is not used; the stream brings its own head and body, and fault.bytes is its
        // limit.
        case Fault::Endless:
            startStream(socket, fault.bytes);
            return;
        default:
            return;
    }
}

// Opens a chunked reply and registers it under a number. The handlers below hold that number and
// not a pointer, because the stream may be gone by the time they run.
void WebApi::startStream(QTcpSocket* socket, qint64 limit) {
    const quint64 id = nextStreamId_++;
    auto stream = std::make_unique<Stream>();
    stream->socket = socket;
    stream->limit = limit;
    streams_.emplace(id, std::move(stream));
    socket->write(head(200, "application/json", {"Transfer-Encoding: chunked"}));
    // Opens a JSON string that is never closed, so a client reading along cannot finish parsing
    // it.
    socket->write(chunk(R"({"status":200,"message":"OK","data":")"));
    QObject* context = streamContext_.get();
    // Each time the socket has passed on some bytes, the pump tops it up again; no timer is
    // needed.
    QObject::connect(socket, &QTcpSocket::bytesWritten, context, [this, id] { pumpStream(id); });
    // More than one of these signals can arrive for one connection; erasing a number that is
    // already gone does nothing.
    const auto end = [this, id] { streams_.erase(id); };
    QObject::connect(socket, &QAbstractSocket::disconnected, context, end);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, context, end);
    QObject::connect(socket, &QObject::destroyed, context, end);
    pumpStream(id);
}

void WebApi::pumpStream(quint64 id) {
    const auto it = streams_.find(id);
    // The stream may have ended between the signal and this call.
    if (it == streams_.end()) return;
    Stream& stream = *it->second;
    if (!stream.socket || stream.socket->state() != QAbstractSocket::ConnectedState) {
        streams_.erase(it);
        return;
    }
    // Stops at 256 KiB waiting, so a slow client holds back the pump instead of filling memory.
    // The last round may go over that by one chunk.
    while (stream.socket->bytesToWrite() < kStreamBuffered) {
        qint64 size = kStreamChunk;
        // The last piece is cut to the limit: with 100000 bytes the chunks are 65536 and 34464.
        if (stream.limit > 0) size = std::min(size, stream.limit - stream.sent);
        if (size <= 0) return;  // quiet from here on, the connection left open
        stream.socket->write(chunk(QByteArray(size, 'x')));
        stream.sent += size;
    }
}

Fault WebApi::takeFault(const QString& path) {
    auto it = faults_.find(path);
    if (it == faults_.end()) return {};
    // Copied first, because the entry may be erased on the next line.
    const Fault fault = *it;
    // A positive count is used up and the fault ends with it: with 2, two requests fail and the
    // third is normal. With 0 the fault stays until it is cleared.
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
    return fault;
}

WebApi::Reply WebApi::route(const Request& request) const {
    // The session check comes before the lookup, so a wrong token gets 401 even on a path that
    // does not exist.
    if (auto refused = checkSession(request)) return *refused;
    const auto it = routes_.constFind(request.path);
    if (it == routes_.cend()) {
        // Pictures are files, not API calls: a missing one is a plain HTTP 404, so an image
        // cache never takes an envelope for a picture.
        if (request.path.startsWith(QLatin1String("images/")) ||
            request.path.startsWith(QLatin1String(kPicturesPath) + QLatin1Char('/')))
            return raw(404, "text/plain", "Not found");
        return envelope(404, "Not found", QJsonValue(), "Not found");
    }
    // Handlers may count on a token and uuid that are both absent or belong together, except on
    // the two auth paths that checkSession leaves out.
    return (*it)(request);
}

// Builds the replies that stand in for a handler's. Apart from Http500, the error statuses here
// appear in the body alone while HTTP reports 200.
WebApi::Reply WebApi::faultReply(Fault::Kind kind) {
    switch (kind) {
        case Fault::Http500:
            return [] {
                Reply reply =
                    envelope(500, "Internal server error", QJsonValue(), "Internal server error");
                // Raised by hand, because envelope leaves the HTTP status at 200.
                reply.httpStatus = 500;
                return reply;
            }();
        case Fault::Html:
            return raw(200, "text/html; charset=UTF-8",
                       "<!DOCTYPE html>\n<html><head><title>Maintenance</title></head>"
                       "<body><h1>We are down for maintenance</h1></body></html>\n");
        // The JSON breaks off in the middle of a key, so parsing fails although HTTP reports
        // success.
        case Fault::Unreadable:
            return raw(200, "application/json",
                       "{\"status\":200,\"message\":\"OK\",\"data\":[{\"na");
        // Cut off as well, but the status stands complete at the front, so a client can still find
        // it by searching the text. The 426 case below works the same way.
        case Fault::Unreadable503:
            return raw(200, "application/json",
                       "{\"status\":503,\"message\":\"Service unavailable\",\"data\":");
        case Fault::Unreadable426:
            return raw(200, "application/json",
                       "{\"status\":426,\"message\":\"Please update the app\",\"da");
        case Fault::Status401:
            return envelope(401, "Unauthorized", QJsonValue(), "Unauthorized");
        case Fault::Status426:
            return envelope(426, "Please update the app", QJsonValue(), "Please update the app");
        case Fault::Status503:
            return envelope(503, "Service unavailable", QJsonValue(), "Service unavailable");
        // Listed by name instead of under a default, so a compiler can warn when a new kind is not
        // handled. Of these, only Endless and Redirect307 come here from onRequest, and writeRaw
        // ignores their reply.
        case Fault::None:
        case Fault::Late:
        case Fault::Never:
        case Fault::Oversize:
        case Fault::Endless:
        case Fault::Truncated:
        case Fault::Redirect307:
            break;
    }
    return envelope(500, "Internal server error");
}

// Keeps a responder alive beyond the request. With a delay of 0 or more answerParked follows; with
// a negative one the entry simply waits for its connection to end.
void WebApi::park(QHttpServerResponder&& responder, Reply reply, Fault fault, int delayMs) {
    const quint64 id = nextParkedId_++;
    auto parked =
        std::make_unique<Parked>(std::move(responder), std::move(reply), std::move(fault));
    if (parked->socket) {
        // A client that gives up takes its entry along, so unanswered requests do not pile up.
        QObject::connect(parked->socket, &QObject::destroyed, server_.get(),
                         [this, id] { parked_.erase(id); });
    }
    parked_.emplace(id, std::move(parked));
    if (delayMs >= 0) {
        // The server is the context of the timer, so no late answer fires after the server has
        // been deleted.
        QTimer::singleShot(delayMs, Qt::PreciseTimer, server_.get(),
                           [this, id] { answerParked(id); });
    }
}

void WebApi::answerParked(quint64 id) {
    const auto it = parked_.find(id);
    // The connection went first and its entry with it; nothing is left to answer.
    if (it == parked_.end()) return;
    Parked& parked = *it->second;
    const bool connected =
        parked.socket && parked.socket->state() == QAbstractSocket::ConnectedState;
    if (writesRaw(parked.fault.kind)) {
        // The responder stays parked until the connection goes.
        if (connected) writeRaw(parked.socket, parked.reply, parked.fault);
        return;
    }
    // If the client has disconnected but the socket still exists, nothing is written and the entry
    // is just dropped.
    if (connected) {
        parked.responder.write(
            parked.reply.body, {{"Content-Type", parked.reply.contentType}},
            static_cast<QHttpServerResponder::StatusCode>(parked.reply.httpStatus));
    }
    parked_.erase(it);
}

QJsonArray WebApi::resolvedServers() const {
    QJsonArray result;
    // Only strings directly in an entry are resolved, not nested ones; withBase is the variant
    // that goes deeper. The list in servers_ keeps its placeholders.
    for (const QJsonValue& entry : servers_) {
        QJsonObject object = entry.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it->isString()) *it = it->toString().replace(kBasePlaceholder, baseUrl());
        }
        result.append(object);
    }
    return result;
}

void WebApi::addDefaultRoutes() {
    addRoute("servers.json", [this](const Request&) { return success(resolvedServers()); });

    addRoute("server/status", [this](const Request&) {
        // A forced error hides the normal status until setServerStatus removes it.
        if (serverStatusError_) {
            return envelope(serverStatusError_->first, serverStatusError_->second, QJsonValue(),
                            serverStatusError_->second);
        }
        return success(QJsonObject{{"status", serverStatus_}, {"interval", serverStatusInterval_}});
    });

    // Only for a rider with a session: the session check has already refused a wrong pair.
    addRoute("gateway", [this](const Request& request) {
        // checkSession lets a request with neither header pass as logged out, so this route has to
        // refuse it itself.
        if (request.header("token").isEmpty() || request.header("uuid").isEmpty())
            return envelope(401, "Unauthorized", QJsonValue(), "Unauthorized");
        // The address is empty until setGatewayAddress is called, and an empty one given there
        // brings this answer back.
        if (gatewayIp_.isEmpty()) return envelope(503, "No gateway", QJsonValue(), "No gateway");
        return success(QJsonObject{
            {"ip", gatewayIp_}, {"tcp_port", gatewayTcpPort_}, {"ws_port", gatewayWsPort_}});
    });

    // The upload is kept in the traffic log with its fields; nothing else is needed here.
    addRoute(kLogUploadPath, [](const Request& request) {
        if (request.kind != QLatin1String("POST")) {
            return envelope(405, "Method not allowed", QJsonValue(), "Method not allowed");
        }
        // Both fields must be present; hasField does not ask whether they hold any text.
        if (!request.hasField("name") || !request.hasField("data")) {
            return envelope(400, "Missing name or data", QJsonValue(), "Missing name or data");
        }
        return envelope(200, "Log received");
    });
}

}  // namespace nolvi::sim

namespace nolvi::sim {

void WebApi::setGatewayAddress(const QString& ip, quint16 tcpPort, quint16 wsPort) {
    gatewayIp_ = ip;
    gatewayTcpPort_ = tcpPort;
    gatewayWsPort_ = wsPort;
}

void WebApi::addAccount(const QString& email, const QString& password, const QJsonObject& fields,
                        const QJsonArray& products) {
    Account account;
    account.password = password;
    // Numbers are handed out from the counter and not reused. Adding an e-mail again replaces the
    // account under a new uuid, so sessions with the old uuid are refused from then on.
    account.uuid = QStringLiteral("%1").arg(1000 + nextUser_++);
    account.fields = fields;
    account.products = products;
    // Stored in lower case, which login and password reset also apply to what the user typed.
    accounts_.insert(email.toLower(), account);
}

std::optional<WebApi::Reply> WebApi::checkSession(const Request& request) const {
    // A client with a stale token must still be able to log in, and is_auth does the same check
    // itself.
    if (request.path == QLatin1String("auth/login") ||
        request.path == QLatin1String("auth/is_auth"))
        return std::nullopt;
    const QString token = QString::fromUtf8(request.header("token"));
    const QString uuid = QString::fromUtf8(request.header("uuid"));
    // No headers at all means logged out, which is allowed here; routes that need a rider call
    // requireSession. Only one of the two headers fails further down.
    if (token.isEmpty() && uuid.isEmpty()) return std::nullopt;
    const auto it = sessions_.constFind(token);
    // The token has to be known and its account must carry the uuid sent along; a valid token with
    // another rider's uuid is refused.
    if (it != sessions_.cend() && accounts_.value(*it).uuid == uuid) return std::nullopt;
    return envelope(401, "Unauthorized", QJsonValue(), "Unauthorized");
}

// The same pair check for a caller that holds uuid and token instead of a request. Empty values
// are refused, not taken as logged out.
std::optional<QJsonObject> WebApi::sessionUser(const QString& uuid, const QString& token) const {
    if (uuid.isEmpty() || token.isEmpty()) return std::nullopt;
    const auto it = sessions_.constFind(token);
    if (it == sessions_.cend() || accounts_.value(*it).uuid != uuid) return std::nullopt;
    return userObject(*it, token);
}

// The user object of a login reply: every key the app reads, with the server's kinds (numbers,
// a boolean, nested objects, a list).
QJsonObject WebApi::userObject(const QString& email, const QString& token) const {
    const Account account = accounts_.value(email);
    // These are defaults for a new account. shortId is the uuid as a number kept below 60000, so
    // 1000 stays 1000 and 61000 would also give 1000.
    QJsonObject user{
        {"uuid", account.uuid},
        {"shortId", account.uuid.toInt() % 60000},
        {"token", token},
        {"email", email},
        {"fname", "Demo"},
        {"lname", "Rider"},
        {"short_name", "D. Rider"},
        {"organizer", 0},
        {"birthday", "1990-04-12"},
        {"newsLetter", 0},
        {"client_debug", false},
        {"user_weight", 72.5},
        {"gear_weight", 9.1},
        {"frontal_area", 0.4},
        {"gender", 1},
        {"type", 1},
        {"units", 0},
        {"height", 178},
        {"weight", "72.5"},
        {"strava_connect", ""},
        {"strava_disconnect", ""},
        {"country", QJsonObject{{"id", 75}, {"code1", "fr"}, {"name", "France"}, {"hidden", 0}}},
        {"super_user", 0},
        {"ftp", 240},
        {"avatar", QJsonObject{{"id", 3},
                               {"asset_id", 3},
                               {"name", "Climber"},
                               {"gender", 1},
                               {"created_at", "2023-01-05 10:00:00"},
                               {"updated_at", "2023-01-05 10:00:00"}}},
        {"race_params_access_level", 0},
        {"partner_urls", QJsonObject{{"mobile_home_banner", ""}, {"mobile_home_link", ""}}},
        {"products", QJsonArray{}},
        {"is_coach", 0},
        {"team", 0},
        {"min_subscribers", 0},
        {"control_min_version", "1.0.0"},
    };
    // Stored fields win over the defaults: an account without its own "ftp" shows 240, the demo
    // rider 250.
    for (auto it = account.fields.begin(); it != account.fields.end(); ++it)
        user.insert(it.key(), it.value());
    // A partner banner served here names this server's port.
    QJsonObject partner = user["partner_urls"].toObject();
    for (auto it = partner.begin(); it != partner.end(); ++it)
        *it = it->toString().replace(QStringLiteral("${base}"), baseUrl());
    user["partner_urls"] = partner;
    return user;
}

void WebApi::addAuthRoutes() {
    addRoute("auth/login", [this](const Request& request) {
        if (request.kind != QLatin1String("POST")) {
            return envelope(405, "Method not allowed", QJsonValue(), "Method not allowed");
        }
        // Brought to the form of the account keys. The password is taken exactly as typed.
        const QString email = request.field("email").trimmed().toLower();
        const QString password = request.field("password");
        QJsonArray emailErrors;
        QJsonArray passwordErrors;
        if (email.isEmpty())
            emailErrors.append("The email field is required.");
        else if (!email.contains('@'))
            emailErrors.append("The email must be a valid email address.");
        if (password.isEmpty()) passwordErrors.append("The password field is required.");
        // Both fields are checked before answering, so one reply can report both. The error object
        // has both keys, with an empty list for a field that is fine.
        if (!emailErrors.isEmpty() || !passwordErrors.isEmpty()) {
            return envelope(400, "The given data was invalid.", QJsonValue(),
                            QJsonObject{{"email", emailErrors}, {"password", passwordErrors}});
        }
        const auto it = accounts_.constFind(email);
        // An unknown e-mail and a wrong password get the same answer.
        if (it == accounts_.cend() || it->password != password) {
            return envelope(401, "Wrong e-mail or password", QJsonValue(),
                            "Wrong e-mail or password");
        }
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Each login adds a session with a fresh token and leaves earlier ones valid, so a rider
        // can be logged in on several devices.
        sessions_.insert(token, email);
        return success(userObject(email, token));
    });

    addRoute("auth/is_auth", [this](const Request& request) {
        const QString token = QString::fromUtf8(request.header("token"));
        const QString uuid = QString::fromUtf8(request.header("uuid"));
        const auto it = sessions_.constFind(token);
        // Stricter than checksession's rule for other paths: a missing token is refused here and
        // not taken as logged out.
        if (token.isEmpty() || it == sessions_.cend() || accounts_.value(*it).uuid != uuid) {
            return envelope(401, "Unauthorized", QJsonValue(), "Unauthorized");
        }
        return success(userObject(*it, token));
    });
}

}  // namespace nolvi::sim

namespace nolvi::sim {

std::optional<QJsonObject> WebApi::userByUuid(const QString& uuid) const {
    // A plain search over all accounts, since they are keyed by e-mail. The token in the result is
    // empty because no session is involved.
    for (auto it = accounts_.cbegin(); it != accounts_.cend(); ++it)
        if (it->uuid == uuid) return userObject(it.key(), QString());
    return std::nullopt;
}

// Changes the profile in two stages: every field is checked and the errors are collected, and only
// if there are none is anything stored. A field that is absent from the form keeps its value.
WebApi::Reply WebApi::updateUser(const Request& request) {
    QString email;
    if (auto refused = requireSession(request, &email)) return *refused;
    if (request.kind != QLatin1String("POST"))
        return envelope(405, "Method not allowed", QJsonValue(), "Method not allowed");
    // A positive count fails that many updates and then ends; a negative one fails them until it
    // is reset. Nothing is stored in either case.
    if (userUpdateErrorTimes_ != 0) {
        if (userUpdateErrorTimes_ > 0) --userUpdateErrorTimes_;
        return envelope(userUpdateError_, "The given data was invalid.", QJsonValue(),
                        QJsonObject{{"ftp", QJsonArray{"The ftp could not be saved."}}});
    }
    // Numbers as the server reads them: plain decimal text with a point, nothing around it.
    QJsonObject errors;
    // An absent field and a bad one both give none, but only the bad one adds an error. Past the
    // error check below, none therefore means "not sent".
    const auto number = [&](const char* key, double low, double high,
                            bool whole) -> std::optional<double> {
        if (!request.hasField(QLatin1String(key))) return std::nullopt;
        const QString text = request.field(QLatin1String(key));
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || text.trimmed() != text || value < low || value > high ||
            (whole && value != std::floor(value))) {
            errors.insert(QLatin1String(key),
                          QJsonArray{QStringLiteral("The %1 must be a number.").arg(key)});
            return std::nullopt;
        }
        return value;
    };
    const auto weight = number("weight", 20, 300, false);
    const auto ftp = number("ftp", 1, 2000, false);
    const auto countryId = number("country_id", 1, 1000, true);
    const auto newsletter = number("newsletter", 0, 1, true);
    const auto units = number("units", 0, 1, true);
    const auto height = number("height", 100, 250, true);
    const auto gender = number("gender", 0, 1, true);
    // A name may be left out but not sent blank.
    if (request.hasField("fname") && request.field("fname").trimmed().isEmpty())
        errors.insert("fname", QJsonArray{"The first name field is required."});
    if (request.hasField("lname") && request.field("lname").trimmed().isEmpty())
        errors.insert("lname", QJsonArray{"The last name field is required."});
    const QString code = request.field("country_code");
    // Two lower-case letters from a to z: "fr" passes, "FR" and "fra" do not. The error is filed
    // under country_id, not country_code.
    if (request.hasField("country_code") &&
        (code.size() != 2 || std::any_of(code.begin(), code.end(), [](QChar c) {
             return c < QLatin1Char('a') || c > QLatin1Char('z');
         })))
        errors.insert("country_id", QJsonArray{"The selected country is invalid."});
    // Adds its findings to the same errors, so it has to run before the test that follows.
    checkProfileFields(request, email, errors);
    if (!errors.isEmpty())
        return envelope(400, "The given data was invalid.", QJsonValue(), errors);

    // A reference into the stored account: from here on each insert takes effect at once.
    QJsonObject& fields = accounts_[email].fields;
    for (const char* key : {"fname", "lname", "birthday"})
        if (request.hasField(QLatin1String(key)))
            fields.insert(QLatin1String(key), request.field(QLatin1String(key)));
    // The user object carries the weight twice, as a number and as text, and both must change
    // together.
    if (weight) {
        fields.insert("user_weight", *weight);
        fields.insert("weight", QString::number(*weight));
    }
    if (ftp) fields.insert("ftp", *ftp);
    // The form spells this key "newsletter", the user object "newsLetter".
    if (newsletter) fields.insert("newsLetter", static_cast<int>(*newsletter));
    if (units) fields.insert("units", static_cast<int>(*units));
    if (height) fields.insert("height", static_cast<int>(*height));
    if (gender) fields.insert("gender", static_cast<int>(*gender));
    if (request.hasField("country_code")) {
        // Starts from the country as the rider sees it now, defaults included, and replaces only
        // code and id. An id sent without a code is checked but not stored.
        QJsonObject country = userObject(email, QString()).value("country").toObject();
        country.insert("code1", code);
        if (countryId) country.insert("id", static_cast<int>(*countryId));
        fields.insert("country", country);
    }
    keepProfileFields(request, &email);
    // Read again after storing, so the reply shows the new values and, for fields not sent, the
    // present ones.
    const QJsonObject user = userObject(email, QString());
    const QJsonObject country = user.value("country").toObject();
    // A flatter form than the login reply, with a few keys of its own; the weight is rounded to a
    // whole number, 72.5 to 73.
    return success(QJsonObject{
        {"email", email},
        {"fname", user.value("fname")},
        {"lname", user.value("lname")},
        {"weight", static_cast<int>(std::lround(user.value("user_weight").toDouble()))},
        {"height", user.value("height")},
        {"gender", user.value("gender")},
        {"units", user.value("units")},
        {"birthday", user.value("birthday")},
        {"country", country},
        {"country_id", country.value("id")},
        {"newsletter", user.value("newsLetter")},
        {"status", 1},
        {"uuid", user.value("uuid")},
        {"short_name", user.value("short_name")},
        {"shortId", user.value("shortId")},
        {"ftp", user.value("ftp")},
    });
}

// For routes that need a rider. It checks that both headers are there and the token is known; that
// the two belong together was already settled by checkSession in route. On success it returns none
// and fills in the e-mail, if one is wanted.
std::optional<WebApi::Reply> WebApi::requireSession(const Request& request, QString* email) const {
    const auto it = sessions_.constFind(QString::fromUtf8(request.header("token")));
    if (request.header("uuid").isEmpty() || it == sessions_.cend())
        return envelope(401, "Unauthorized", QJsonValue(), "Unauthorized");
    if (email) *email = *it;
    return std::nullopt;
}

void WebApi::addAccountRoutes() {
    // Asked while logged out: the address alone decides, as on the real server.
    addRoute("auth/forgot-password", [this](const Request& request) {
        // The address comes from the query string, not from a form body.
        const QString email = request.queryItem("email").trimmed().toLower();
        QString error;
        if (email.isEmpty())
            error = QStringLiteral("The email field is required.");
        else if (!accounts_.contains(email))
            error = QStringLiteral("We can't find a user with that email address.");
        if (!error.isEmpty()) {
            return envelope(400, "The given data was invalid.", QJsonValue(),
                            QJsonObject{{"email", QJsonArray{error}}});
        }
        return envelope(200, "We have emailed your password reset link!");
    });

    addRoute("user", [this](const Request& request) { return updateUser(request); });

    addRoute("user/owned-products", [this](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        // A switch separate from the faults by path; clearFaults turns it off as well.
        if (gearListsFail_)
            return envelope(500, "Products unavailable", QJsonValue(), "Products unavailable");
        // The products are stored with "${base}" in their links and get the current address here.
        return success(withBase(accounts_.value(email).products, baseUrl()));
    });

    // The pictures of the demo products that exist; the others answer HTTP 404.
    const QByteArray jpeg(reinterpret_cast<const char*>(kProductJpeg), sizeof kProductJpeg);
    // The names carry the asset numbers of demoProducts, and the kit has one file per gender
    // variant.
    for (const char* file : {"bike_20.jpg", "helmet_7.jpg", "kit_10_F.jpg", "kit_10_M.jpg"}) {
        // The picture is captured by value; QByteArray shares its data, so the four handlers hold
        // one copy of the bytes between them.
        addRoute(QStringLiteral("%1/%2").arg(kProductPicturesPath, file),
                 [jpeg](const Request&) { return raw(200, "image/jpeg", jpeg); });
    }
}

}  // namespace nolvi::sim
