#pragma once

#include "sim/Fault.h"
#include "sim/TrafficLog.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QObject;
class QTcpSocket;

namespace nolvi::sim {

class NodeFiles;

// The platform's web API on loopback. Every path goes through one route table, looked up on the
// full path, so adding an endpoint is one addRoute call. Unknown paths answer as the real server
// does: HTTP 200 with an envelope status 404.
class WebApi {
public:
    using Request = TrafficLog::Entry;

    struct Reply {
        int httpStatus = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
    };

    using Handler = std::function<Reply(const Request&)>;

    // The path of the log upload script on the log host.
    static constexpr const char* kLogUploadPath = "Nolvi/MobileApp/mobileAppLog.php";

    explicit WebApi(TrafficLog& log);
    ~WebApi();
    WebApi(const WebApi&) = delete;
    WebApi& operator=(const WebApi&) = delete;

    bool listen(quint16 port, QString* error);
    quint16 port() const { return port_; }
    // "http://127.0.0.1:PORT/": the base URL request paths are appended to.
    QString baseUrl() const;

    // Paths with or without a leading "/"; a later call replaces the handler.
    void addRoute(const QString& path, Handler handler);

    void setFault(const QString& path, Fault fault);
    void clearFault(const QString& path);
    void clearFaults();

    // The data of "server/status": 0 down, 1 up, 2 maintenance in `interval` seconds. Also ends
    // a status error. For no answer at all, set Fault::Never on "server/status".
    void setServerStatus(int status, int interval = 0);
    // "server/status" answers an envelope error (HTTP 200) with this status and message until
    // setServerStatus is called.
    void setServerStatusError(int status, const QString& message);
    // Entries {name, api}; "${base}" in any text is replaced by baseUrl() when served.
    void setServers(const QJsonArray& servers);
    // Where "gateway" tells a logged-in rider to find the cloud gateway.
    void setGatewayAddress(const QString& ip, quint16 tcpPort, quint16 wsPort);
    // The road server every running road of "roads/started" names (ip, tcpPort, udpPort).
    void setRoadServerAddress(const QString& ip, quint16 wsPort, quint16 udpPort);

    // The envelope every reply of the web API carries.
    static Reply envelope(int status, const QString& message, const QJsonValue& data = QJsonValue(),
                          const QJsonValue& errorMessages = QString());
    static Reply success(const QJsonValue& data) { return envelope(200, "OK", data); }

    // The demo account: the README gives its e-mail and password.
    static constexpr const char* kDemoEmail = "demo@nolvi.test";
    static constexpr const char* kDemoPassword = "ride-the-demo";
    // What the side panel shows of the demo rider: short name and flag (country code).
    static constexpr const char* kDemoShortName = "D. Rider";
    static constexpr const char* kDemoCountryCode = "fr";
    // Where product pictures are served: <base>kProductPicturesPath/<kind>_<asset>[_F|_M].jpg.
    static constexpr const char* kProductPicturesPath = "images/products";

    // Adds an account that can log in; its user object is the demo rider's with these fields.
    // It owns `products` ("user/owned-products"; "${base}" in a text is the base URL).
    void addAccount(const QString& email, const QString& password, const QJsonObject& fields = {},
                    const QJsonArray& products = {});
    // The sessions handed out (token -> rider uuid); ending one makes its token fail.
    int sessionCount() const { return static_cast<int>(sessions_.size()); }
    // The user object of a live session of rider `uuid`, as the login handed it out; none when
    // the token is not a live session of that rider. For peers that check a session themselves.
    std::optional<QJsonObject> sessionUser(const QString& uuid, const QString& token) const;
    bool sessionValid(const QString& uuid, const QString& token) const {
        return sessionUser(uuid, token).has_value();
    }
    void endSessions() { sessions_.clear(); }
    // The user object of rider `uuid` as a login would hand it out now (no token); none for an
    // unknown rider.
    std::optional<QJsonObject> userByUuid(const QString& uuid) const;
    // POST "user" answers an envelope error with this status and a field error on "ftp" for the
    // next `times` requests (every one from now when negative; 0 ends it).
    void setUserUpdateError(int status, int times = 1) {
        userUpdateError_ = status;
        userUpdateErrorTimes_ = times;
    }

    // A workout of the library, the uploads or the calendar as "workouts/ID" serves it.
    std::optional<QJsonObject> workout(int id) const;
    // Replaces one list of the workouts ("library", "uploads", "calendar").
    void setWorkouts(const QString& list, const QJsonArray& workouts) {
        workoutsFixture_[list] = workouts;
    }

    // The roads of set shapes and node counts (NodeFiles::shapes) run too: "roads/started" lists
    // them after the others, with their riders and segments. Off at start, so the usual lists
    // keep their length and every road there keeps a banner.
    void setShapeRoadsStarted(bool started) { shapeRoadsStarted_ = started; }

    // Test hooks for pictures (the paths under img/) and "segment/all"; clearFaults ends them
    // all. A picture `path` (empty: every picture) answers `ms` later, -1 never; 0 takes the
    // hook off (the picture's own slowness stays).
    void setImageDelayMs(const QString& path, int ms);
    // While set, the picture `path` (empty: every picture) answers HTTP 500 with a text body.
    void failImages(bool fail, const QString& path = {});
    // "segment/all" of the road named `road` (empty: every road) answers `ms` later, -1 never;
    // 0 takes the hook off.
    void setSegmentsDelayMs(int ms, const QString& road = {});
    // While set, "segment/all" of `road` (empty: every road) answers an envelope 500.
    void failSegments(bool fail, const QString& road = {});

    // Form-encoded text decoded fully, "+" read as a blank.
    static TrafficLog::Pairs decodeForm(const QByteArray& encoded);

    // Where the simulator's own pictures are served: <base>kPicturesPath/...
    static constexpr const char* kPicturesPath = "img";
    // The node files: <base>kNodesPath?name=ROAD&type=ride|race&direction=normal|reversed.
    static constexpr const char* kNodesPath = "road/get-nodes";

    // The support feedback forms (POST "support") received with a live session, oldest first;
    // the newest kMaxSupportRequests are kept. An error or no answer at all: setFault on
    // "support" (Fault::Http500, Fault::Status503, Fault::Never).
    static constexpr qsizetype kMaxSupportRequests = 100;
    QList<Request> supportRequests() const { return supportRequests_; }

    // Endless bodies still being sent (their client has not gone yet).
    int openStreams() const { return static_cast<int>(streams_.size()); }

    // --- Profile hooks -----------------------------------------------------------------------

    // --- Registration hooks ------------------------------------------------------------------
    // "auth/register" refuses shorter passwords.
    static constexpr int kMinPasswordLength = 8;
    // The e-mails of the accounts "auth/register" created, oldest first.
    QStringList registeredEmails() const { return registered_; }

    // --- Rides hooks -------------------------------------------------------------------------

    // --- Services hooks ----------------------------------------------------------------------

    // --- Preferences hooks -------------------------------------------------------------------

private:
    struct Parked;
    struct Stream;

    void onRequest(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    Fault takeFault(const QString& path);
    Reply route(const Request& request) const;
    static Reply faultReply(Fault::Kind kind);
    static bool writesRaw(Fault::Kind kind);
    void answer(QHttpServerResponder&& responder, const Reply& reply, const Fault& fault);
    void writeRaw(QTcpSocket* socket, const Reply& reply, const Fault& fault);
    void startStream(QTcpSocket* socket, qint64 limit);
    void pumpStream(quint64 id);
    void park(QHttpServerResponder&& responder, Reply reply, Fault fault, int delayMs);
    void answerParked(quint64 id);
    QJsonArray resolvedServers() const;
    void addDefaultRoutes();
    void addAuthRoutes();
    void addAccountRoutes();
    // POST "user": the profile, units, weight and FTP form.
    Reply updateUser(const Request& request);
    // The e-mail of the request's session, or an envelope 401 when it carries none (the
    // session check has already refused a pair the simulator did not hand out).
    std::optional<Reply> requireSession(const Request& request, QString* email) const;
    // An envelope 401 for a request that carries a session the simulator did not hand out.
    std::optional<Reply> checkSession(const Request& request) const;
    QJsonObject userObject(const QString& email, const QString& token) const;
    // Roads, events, workouts, pictures and node files (WebApiCatalog.cpp).
    void addCatalogRoutes();
    // POST "support" (WebApiSupport.cpp).
    void addSupportRoutes();
    // The account world, one file each: countries and the profile form (WebApiProfile.cpp),
    // registration (WebApiRegister.cpp), the rides and their totals (WebApiRides.cpp), the
    // linked outside services (WebApiServices.cpp), the rider's stored preferences
    // (WebApiPrefs.cpp).
    void addProfileRoutes();
    void addRegisterRoutes();
    void addRideRoutes();
    void addServiceRoutes();
    void addPrefsRoutes();
    QJsonObject roadServer(const QJsonObject& road) const;
    QString nodesUrl(const QJsonObject& road) const;
    QJsonObject eventRecord(const QJsonObject& event, qint64 now) const;
    QJsonArray startedRoads() const;
    QJsonArray eventList(const QString& which, const QString& email) const;
    std::optional<QJsonObject> roadOfServer(const QString& serverUuid) const;
    QJsonArray ridersOf(const QJsonObject& server) const;
    // The delay a picture or segment hook puts on this request: none, a time in ms, or -1.
    std::optional<int> hookDelayMs(const Request& request) const;
    // The road name of a "segment/all" request; empty when its server is unknown.
    QString segmentsRoad(const Request& request) const;

    struct Account {
        QString password;
        QString uuid;
        QJsonObject fields;
        QJsonArray products;
    };

    TrafficLog& log_;
    std::unique_ptr<QHttpServer> server_;
    quint16 port_ = 0;
    QHash<QString, Handler> routes_;
    QHash<QString, Fault> faults_;
    std::map<quint64, std::unique_ptr<Parked>> parked_;
    quint64 nextParkedId_ = 1;
    // Context of the streams' socket connections: gone first, so no signal reaches a dead map.
    std::unique_ptr<QObject> streamContext_;
    std::map<quint64, std::unique_ptr<Stream>> streams_;
    quint64 nextStreamId_ = 1;
    int serverStatus_ = 1;
    int serverStatusInterval_ = 0;
    std::optional<std::pair<int, QString>> serverStatusError_;
    QString gatewayIp_;
    quint16 gatewayTcpPort_ = 0;
    quint16 gatewayWsPort_ = 0;
    QJsonArray servers_;
    QString roadIp_ = QStringLiteral("127.0.0.1");
    quint16 roadWsPort_ = 0;
    quint16 roadUdpPort_ = 0;
    QJsonObject roadsFixture_;
    QJsonObject eventsFixture_;
    QJsonObject workoutsFixture_;
    // Paths that always answer this much later (-1: never), whatever the faults say.
    QHash<QString, int> delays_;
    bool shapeRoadsStarted_ = false;
    // The test hooks, keyed by picture path or road name; "" stands for every one.
    QHash<QString, int> imageDelays_;
    QSet<QString> imageFailures_;
    QHash<QString, int> segmentsDelays_;
    QSet<QString> segmentsFailures_;
    std::shared_ptr<NodeFiles> nodeFiles_;
    QHash<QString, Account> accounts_;  // by e-mail
    QHash<QString, QString> sessions_;  // token -> e-mail
    int nextUser_ = 1;
    int userUpdateError_ = 0;
    int userUpdateErrorTimes_ = 0;
    QList<Request> supportRequests_;

    // --- Profile state -----------------------------------------------------------------------

    // --- Registration state ------------------------------------------------------------------
    QStringList registered_;

    // --- Rides state -------------------------------------------------------------------------

    // --- Services state ----------------------------------------------------------------------

    // --- Preferences state -------------------------------------------------------------------
};

}  // namespace nolvi::sim
