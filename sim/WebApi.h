#pragma once

#include "sim/EventCalendar.h"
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

#include <QtGlobal>

#include <cstddef>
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
    // Also ends every hook that says so below.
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
    // The data of "countries": 20 countries in the server's order, two of them hidden.
    static QJsonArray countriesList();

    // --- Registration hooks ------------------------------------------------------------------
    // "auth/register" refuses shorter passwords.
    static constexpr int kMinPasswordLength = 8;
    // The e-mails of the accounts "auth/register" created, oldest first.
    QStringList registeredEmails() const { return registered_; }

    // --- Rides hooks -------------------------------------------------------------------------
    // The rides of an account, kept for the simulator's life: the demo rider starts with
    // kDemoRides (one of them without a road), every other account with none. Errors and no
    // answer: setFault on "activities", "activity/send-to-email", "activity/<id>" and so on.
    static constexpr int kDemoRides = 64;
    // Replaces the account's rides with `count` made-up ones, newest first; the one at
    // `withoutRoad` (-1: none) has no road.
    void setRides(const QString& email, int count, int withoutRoad = -1);
    int rideCount(const QString& email) const { return rides_.value(email.toLower()).size(); }
    // The ids of the account's rides, newest first.
    QStringList rideIds(const QString& email) const;
    // The ride ids whose e-mail was asked for, oldest first.
    QStringList mailedRides() const { return mailedRides_; }
    // Uploads go through for the services the account links (serviceLinked below).

    // --- Services hooks ----------------------------------------------------------------------
    // The outside services an account links: "strava", "training-peaks" and
    // "training-peaks-coach" ("user/has-<service>"). A link is made by visiting its link page
    // (a plain GET on this server's own port, as a browser does) and removed through its removal
    // address (GET with the session). Envelope errors and no answer: setFault on
    // "user/has-<service>" or on "services/<service>/remove".
    static constexpr const char* kServiceNames[] = {"strava", "training-peaks",
                                                    "training-peaks-coach"};
    // False for an unknown account or service.
    bool serviceLinked(const QString& email, const QString& service) const;
    void setServiceLinked(const QString& email, const QString& service, bool linked);
    // The page that links the service for that account: "<base>link/<service>?token=...".
    QString serviceLinkUrl(const QString& email, const QString& service) const;
    // While set, removal addresses are handed out on this base (for example another host's
    // "http://198.51.100.7:8080/") in place of this server's own; empty ends it.
    void setServiceRemovalBase(const QString& base) { serviceRemovalBase_ = base; }

    // --- Preferences hooks -------------------------------------------------------------------

    // "app-config" and "app-config/list" answer an envelope error (HTTP 200) with this status
    // and message for the next `times` requests (every one from now when negative; 0 ends it).
    // For no answer at all, set Fault::Never on the path.
    void setPrefsError(int status, const QString& message, int times = 1) {
        prefsError_ = status;
        prefsErrorMessage_ = message;
        prefsErrorTimes_ = times;
    }
    // A rider's stored preference as the server answers it ({key, type, value}); none when the
    // rider or the key is unknown.
    std::optional<QJsonObject> storedPref(const QString& email, const QString& key);

    // --- Events hooks ------------------------------------------------------------------------
    // The races and group rides (EventCalendar), laid out around the clock's time when the
    // simulator starts. Late or no answer on one of their paths: setFault on it (for example
    // "race/503/status" with Fault::Late or Fault::Never).
    // The events' clock: a fixed time in Unix seconds, or the real clock (nullopt, the
    // default). Moving it on starts and finishes events; the calendar stays where it is.
    void setEventNow(std::optional<qint64> secs) { eventNow_ = secs; }
    qint64 eventNow() const;
    // The zone whose next clock change the two evening races straddle ("Europe/Berlin" by
    // default). Builds the calendar afresh around the clock's time, as resetEventCalendar.
    void setEventTimeZone(const QByteArray& zone);
    QByteArray eventTimeZone() const { return eventZone_; }
    // A new calendar around the clock's time: sign-ups and cancellations are forgotten.
    void resetEventCalendar();
    const EventCalendar& eventCalendar() const { return *calendar_; }
    // While set, "race/<id>/status" of that event (0: every event) answers an envelope 500.
    void failRaceStatus(bool fail, int eventId = 0);
    // While set, "race/<id>/subscribe" answers an envelope 400 with this message.
    void refuseSignUps(bool refuse,
                       const QString& message = QStringLiteral("Sign-ups are closed."));
    // While set, every event list (the paged ones and those of "roads/events/") holds only the
    // free-ride road servers (type 0) in place of events.
    void setEventPagesRoadServersOnly(bool only) { roadServersOnly_ = only; }
    static constexpr const char* kDefaultEventZone = "Europe/Berlin";
    // What the demo rider's record says about events: may organise, needs this many sign-ups
    // before an event of theirs can start, and sees the race parameters up to this scope.
    static constexpr int kDemoMinSubscribers = 3;
    static constexpr int kDemoRaceParamsLevel = 1;

    // --- Organising and Orvane roads hooks ---------------------------------------------------
    // A second demo account with the demo password: no organiser, its own uuid, and the owner
    // of the Orvane road 903 (share code kSecondRoadCode); it has uploaded no workouts.
    static constexpr const char* kSecondEmail = "pat@nolvi.test";
    static constexpr const char* kSecondShortName = "Pat";
    static constexpr int kSecondRoadId = 903;
    static constexpr const char* kSecondRoadCode = "PAT-903-SHARE";
    // Its login's partner_urls: the banner Pictures::kPartnerBanner (on the base URL) and this
    // link.
    static constexpr const char* kPartnerLink = "https://partner.nolvi.test/winter-offer";
    // The demo rider's Orvane roads (orvane.json), the first one older.
    static constexpr int kDemoRoadIds[] = {901, 902};
    // A quick ride's status names its road's server this long (events' clock) after it was
    // organised.
    static constexpr qint64 kQuickRideServerSeconds = 4;
    // The hooks below end with clearFaults too.
    // POST "race" refuses the next `times` posts (every one from now when negative; 0 ends it)
    // with an envelope 400 carrying these `error_messages` ({field: [texts]}).
    void setOrganizeErrors(const QJsonObject& errors, int times = 1) {
        organizeErrors_ = errors;
        organizeErrorTimes_ = times;
    }
    // While set, the status of a quick ride never names a server.
    void withholdQuickRideServers(bool withhold) { quickRideServersWithheld_ = withhold; }
    // While set, DELETE "roads/orvane/<id>" is never answered and deletes nothing.
    void withholdOrvaneDeletes(bool withhold) { orvaneDeletesWithheld_ = withhold; }
    // While set, POST "road/orvane/attach" answers HTTP 500 with an HTML body, no envelope.
    void failOrvaneAttach(bool fail) { orvaneAttachFails_ = fail; }
    static constexpr const char* kAttachFailureBody = "<html>oops</html>";
    // While set, "roads/available-for-events" or "roads/orvane" answers HTTP 500 with an
    // envelope 500 (faults on those paths: clearFaults ends them too).
    void failRoadsForEvents(bool fail);
    void failOrvaneRoads(bool fail);
    // One more share code, any text ("&" and blanks too), that attaches Orvane road `roadId`.
    void addOrvaneShareCode(const QString& code, int roadId) { orvaneCodes_.insert(code, roadId); }
    // An Orvane road as "roads/orvane" lists it; none when unknown or deleted.
    std::optional<QJsonObject> orvaneRoad(int id) const;
    // The ids of the Orvane roads in an account's library: its own, then the imported ones.
    QList<int> orvaneLibrary(const QString& email) const;

    // --- Survey hooks --------------------------------------------------------------------
    // GET kQuizPath: the question set of data/quiz.json as written (mixed-case member names,
    // a Start other than the first question). POST kQuizPath with the form answer (a JSON
    // object), version and name: kept, the newest kMaxQuizAnswers. Late, no or a failed answer:
    // setFault on kQuizPath.
    static constexpr const char* kQuizPath = "quiz";
    static constexpr qsizetype kMaxQuizAnswers = 100;
    struct QuizAnswer {
        QString email;
        QString answer;
        QString version;
        QString name;
    };
    QList<QuizAnswer> quizAnswers() const { return quizAnswers_; }

    // --- Gear hooks ----------------------------------------------------------------------
    // Where rider renders are served: <base>kProductRendersPath/a<avatar>k10b20h0g0.jpg.
    static constexpr const char* kProductRendersPath = "images/renders";
    // The demo rider owns 25 helmets (type 3), bikes (type 0, two with the same created_at),
    // kits (6) and glasses (4); the first of each kind is equipped at start. Product
    // kMissingPictureProduct has no snapshot. "user/avatars" offers kAvatarCount avatars.
    static constexpr int kMissingPictureProduct = 104;
    static constexpr int kAvatarCount = 6;
    static QJsonArray gearAvatars();
    // The products an account has equipped now, as "user/equipped-products" lists them.
    QJsonArray equippedOf(const QString& email) const;
    // While set, "user/owned-products", "user/equipped-products" and "user/avatars" answer an
    // envelope 500. An equip never answered: setFault on "product/equip" (Fault::Never).
    void failGearLists(bool fail) { gearListsFail_ = fail; }

    // --- Home hooks ----------------------------------------------------------------------
    // "community-event/get-list?type=0": the kFeedLength newest activities, newest first; one
    // happened every kFeedSeconds of the events' clock (eventNow), so the feed grows on it.
    static constexpr qint64 kFeedSeconds = 15;
    static constexpr int kFeedLength = 20;
    // "user/active-number" and "user/active-core" with "include_bots" and no "server_uuid":
    // kOnlineRiders riders spread over the running roads' servers; the demo rider is the one at
    // kOnlineDemoIndex, the one at kOnlineNamelessIndex has no name and the one at
    // kOnlineNoSectionIndex a section that is no number.
    static constexpr int kOnlineRiders = 45;
    static constexpr int kOnlineDemoIndex = 7;
    static constexpr int kOnlineNamelessIndex = 12;
    static constexpr int kOnlineNoSectionIndex = 20;
    QJsonArray communityActivities() const;
    QJsonArray onlineRiders() const;
    // "roads/workout/<id>": a running road for most workouts; for kWorkoutGoneRoad one no server
    // runs, for kWorkoutMovedRoad a running road's id with a uuid roads/started does not list.
    static constexpr int kWorkoutGoneRoad = 34;
    static constexpr int kWorkoutMovedRoad = 33;
    QJsonObject workoutRoad(int workoutId) const;
    // "user/other" and "activities?uuid=" of a rider online who has no account here; none for
    // another uuid. Each has 3 to 8 rides on the fixture's roads.
    std::optional<QJsonObject> onlineRiderProfile(const QString& uuid) const;
    std::optional<QJsonArray> onlineRiderRides(const QString& uuid) const;
    // While set, the feed, the number online and the riders online answer an envelope 500. Late
    // or no answer: setFault on the path. clearFaults ends it.
    void failHomeLists(bool fail) { homeListsFail_ = fail; }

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
    // The dashboard's feed and riders online (WebApiHome.cpp).
    void addHomeRoutes();
    // Gear, avatars and product pictures (WebApiGear.cpp), once the accounts exist.
    void addGearRoutes();
    // GET and POST "quiz" (WebApiQuiz.cpp).
    void addQuizRoutes();
    QJsonObject roadServer(const QJsonObject& road) const;
    QString nodesUrl(const QJsonObject& road) const;
    QJsonArray startedRoads() const;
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
    // The checks of the details form's fields on POST "user", added to `errors`.
    void checkProfileFields(const Request& request, const QString& email,
                            QJsonObject& errors) const;
    // Keeps what those fields change; a new e-mail moves the account (and `email`) to it.
    void keepProfileFields(const Request& request, QString* email);

    // --- Registration state ------------------------------------------------------------------
    QStringList registered_;

    // --- Rides state -------------------------------------------------------------------------
    struct Ride {
        QString id;
        QJsonObject record;   // as "activities" lists it
        QJsonObject summary;  // as "activity/get/<id>?info=1" serves it
        int road = -1;        // index in the roads fixture; -1: a ride without a road
    };
    QJsonObject rideRecord(const Ride& ride) const;
    // The account (by e-mail) that owns a ride id; "" when none does.
    QString rideOwner(const QString& id) const;
    QJsonObject rideTotals(const QString& email) const;
    void addRideIdRoutes(const QString& id);
    QHash<QString, QList<Ride>> rides_;  // by e-mail, newest first
    int nextRideId_ = 90001;
    QStringList mailedRides_;

    // --- Services state ----------------------------------------------------------------------
    struct ServiceLinks {
        QSet<QString> linked;
        QHash<QString, QString> linkTokens;  // service -> the token of its link page
    };
    // The account's links, made on first use; the link tokens are random per account.
    ServiceLinks& serviceLinks(const QString& email);
    QJsonObject serviceState(const QString& email, const QString& service);
    QHash<QString, ServiceLinks> serviceLinks_;  // by e-mail
    QString serviceRemovalBase_;

    // --- Preferences state -------------------------------------------------------------------

    struct Pref {
        QString type;
        QJsonValue value;
    };
    using Prefs = std::map<QString, Pref>;
    // A rider keeps at most this many keys, each value at most this long.
    static constexpr std::size_t kMaxPrefs = 200;
    static constexpr qsizetype kMaxPrefText = 4096;
    // The preferences of the account with this e-mail, by rider uuid (the demo rider's seeded
    // when first asked); null for an unknown account.
    Prefs* prefsOf(const QString& email);
    Reply prefsRoute(const Request& request);
    Reply prefsList(const Request& request);
    // Takes one request of the envelope error hook, when it is on.
    std::optional<Reply> takePrefsError();
    QHash<QString, Prefs> prefs_;  // by rider uuid
    int prefsError_ = 0;
    QString prefsErrorMessage_;
    int prefsErrorTimes_ = 0;

    // --- Events state ------------------------------------------------------------------------
    // The routes of the events world (WebApiEvents.cpp), added once the demo rider exists.
    void addEventRoutes();
    // The routes of each event of the calendar, by its id and its code.
    void addEventIdRoutes();
    void addEventIdRoutes(const EventCalendar::Event& event);
    QJsonObject eventRecord(const EventCalendar& calendar, int id, qint64 now) const;
    // The events whose road server is up (running, or a quick ride before its start) as road
    // servers of "roads/started".
    QJsonArray runningEvents() const;
    // "upcoming" (not finished), "completed", "featured" (not finished) or "subscribed" (not
    // finished, signed up to or organised by `uuid`); records keep "kind" for the filters.
    QJsonArray eventList(const QString& which, const QString& uuid) const;
    QJsonArray freeRideRoads() const;
    Reply raceDetail(const Request& request, int id);
    Reply raceStatus(const Request& request, int id) const;
    QJsonObject raceStatusData(int id, const QString& uuid) const;
    // The subscriber record of an account: uuid, short_name and country.
    QJsonObject subscriberRecord(const QString& uuid) const;
    QString demoUuid() const;
    QJsonObject eventsFixture_;
    QJsonObject raceParamsFixture_;
    std::unique_ptr<EventCalendar> calendar_;
    std::optional<qint64> eventNow_;
    QByteArray eventZone_ = kDefaultEventZone;
    QSet<int> raceStatusFailures_;  // 0 stands for every event
    std::optional<QString> signUpRefusal_;
    bool roadServersOnly_ = false;
    QHash<QString, QSet<int>> deletedUploads_;  // by e-mail

    // --- Organising and Orvane roads state ---------------------------------------------------
    // "roads/available-for-events", the Orvane roads, their share codes, scenes and
    // "user/static-data" (WebApiOrvane.cpp); POST "race" (WebApiOrganize.cpp).
    void addOrvaneRoutes();
    void addOrvaneIdRoutes(int id);
    void addOrganizeRoutes();
    Reply organizeEvent(const Request& request);
    // The road record an event runs on, by road name: a standard road, then an Orvane one.
    QJsonObject eventRoad(const QString& name) const;
    // The roads the rider may organise on, as "roads/available-for-events" lists them.
    QJsonArray roadsForEvents(const QString& uuid) const;
    QList<int> orvaneLibraryOf(const QString& uuid) const;
    QJsonObject orvaneRecord(int id) const;
    // The uuid of an event's road server now; empty while it has none (or it is withheld).
    QString eventServer(const EventCalendar::Event& event, qint64 now) const;
    struct OrvaneRoad {
        QJsonObject record;  // the fixture's road: OrvaneRoadInfo's keys and `shape`
        QString ownerUuid;
        bool deleted = false;
    };
    QJsonObject orvaneFixture_;
    std::map<int, OrvaneRoad> orvaneRoads_;
    QHash<QString, QList<int>> orvaneImports_;  // by rider uuid, in import order
    QHash<QString, int> orvaneCodes_;           // share code -> road id
    std::optional<QJsonObject> organizeErrors_;
    int organizeErrorTimes_ = 0;
    bool quickRideServersWithheld_ = false;
    bool orvaneDeletesWithheld_ = false;
    bool orvaneAttachFails_ = false;
    bool homeListsFail_ = false;
    bool gearListsFail_ = false;
    QList<QuizAnswer> quizAnswers_;
    QHash<QString, QList<int>> equipped_;  // by e-mail: equipped product ids
};

}  // namespace nolvi::sim
