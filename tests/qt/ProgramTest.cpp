/*
 * Starts the built app as a child process and judges it from outside: by its exit code, its two
 * output streams, the time it took and the files it leaves. Runs go through RunProgram, which
 * keeps this process's event loop turning so that a ListServer in the same thread can answer the
 * child; the signal test drives its own QProcess instead. DataArgs points a run at a TempFolder,
 * and two runs share state only where a test hands both the same folder. Walk, demo and status
 * lines are expected on standard output, log lines and complaints on standard error. A run that
 * overstays its limit comes back as CrashExit with exit code -1 and empty standard output.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ProgramRun.h"
#include "QtTestApp.h"
#include "TempFolder.h"

namespace nolvi::qttest {
namespace {

// Gives the option and its value as two separate arguments. QProcess passes them on without a
// shell, so a path with spaces needs no quotes. Only the path is handed over, so the caller's
// TempFolder has to live until the run has ended.
QStringList DataArgs(const TempFolder& data) {
    return {QStringLiteral("--data"), QString::fromStdString(data.Path().string())};
}

// A file that cannot be opened gives an empty string rather than an error, so a check that some
// text is absent also holds when there is no file.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A server list of the test's own, answered on loopback to every request.
class ListServer {
public:
    explicit ListServer(QByteArray body) : body_(std::move(body)) {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        // Url() reads the chosen port back, which is why listening comes first.
        server_.listen(QHostAddress::LocalHost, 0);
        // The handlers run from this thread's event loop. The list is therefore served only while
        // something turns that loop, as RunProgram does while it waits for the child.
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, so the loop
            // takes them until nextPendingConnection() returns null.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // The socket is also the context object of the connection, so the handler goes
                // away with the socket whose pointer it captures.
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A blank line ends the head of an HTTP request. The answer waits for it and
                    // looks at neither the method nor the path.
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    s->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                        "Connection: close\r\nContent-Length: " +
                        QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                    // Closes only after the written bytes have gone out, so the body is not cut
                    // short, and keeps the promise of the Connection: close header.
                    s->disconnectFromHost();
                });
                // The server owns its sockets and would otherwise keep each one until its own end.
                // deleteLater is needed because the socket is still emitting the signal at this
                // point.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString Url() const {
        return QStringLiteral("http://127.0.0.1:%1/servers.json").arg(server_.serverPort());
    }

private:
    // Declared before the server, so it is destroyed after it: the sockets' handlers read this
    // body for as long as they exist. Its size is in bytes, which is what Content-Length counts.
    QByteArray body_;
    QTcpServer server_;
};

TEST(QtProgramTest, WalkFetchesTheSimulatorsServerListAndEndsWithZero) {
    TempFolder data;
    const Outcome r = RunProgram(QStringList{"--walk"} + DataArgs(data), 200000);
    // A run that was killed at the limit has no output. Stopping here spares the reader one
    // failure for each flow below.
    ASSERT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    // The flows in their order, the side panel's and the pages' among them.
    const char* const flows[] = {"walk: home page shown",
                                 "walk: side panel open: ",
                                 "walk: side panel closed",
                                 "walk: Screen App page: ",
                                 "walk: connected: ",
                                 "walk: relay: ",
                                 "walk: chat: sent ",
                                 "walk: chat: the road server relayed it",
                                 "walk: feedback: support says \"Thank you",
                                 "walk: riders list: ",
                                 "walk: summary: ",
                                 "walk: workout: 3 of 3 done",
                                 "walk: summary: ",
                                 "walk: browser: the events tab, ",
                                 "walk: activity browser: ",
                                 "walk: events: opened from the side panel",
                                 "walk: search: found ",
                                 "walk: event detail: an upcoming race, then a finished one",
                                 "walk: event detail: SIGN UP",
                                 "walk: event detail: results of ",
                                 "walk: organise: a race on a looped road, then a group "
                                 "ride's workout picker",
                                 "walk: organise: ORGANISE RACE",
                                 "walk: organise: DEMO CRIT on the registered tab",
                                 "walk: organise: organised DEMO CRIT on ",
                                 "walk: Orvane roads: sorted by length: ",
                                 "walk: Orvane roads: share code DEMO-901 on the clipboard",
                                 "walk: Orvane roads: imported PAT-903-SHARE",
                                 "walk: quick ride: on the rider's own Orvane road",
                                 "walk: quick ride: ready on rs-",
                                 "walk: quick ride: riding on the Screen App",
                                 "walk: summary: ",
                                 "walk: dashboard: the banner and the community feed",
                                 "walk: online riders: 45 Online Riders, page 2",
                                 "walk: ride with ",
                                 "walk: summary: ",
                                 "walk: dashboard: 45 online, rode with ",
                                 "walk: workouts: a library workout at +10 %",
                                 "walk: workouts: TRAIN ON ",
                                 "walk: workouts: riding the workout on the Screen App",
                                 "walk: summary: ",
                                 "walk: equipment: HELMET RACK 1/3, 12 helmets on the page",
                                 "walk: equipment: equipped Helmet 25, avatar ",
                                 "walk: checklist: the survey and the tour",
                                 "walk: survey: Would you join a group ride? Yes",
                                 "walk: checklist: the tour ticked, ",
                                 "walk: profile: opened from the side panel's header",
                                 "walk: profile: picked 74 kg, saved",
                                 "walk: details: saved, back on the profile",
                                 "walk: ride history: page 1/7",
                                 "walk: ride history: e-mail sent",
                                 "walk: ride history: back from the summary",
                                 "walk: connected services: back from the browser, "
                                 "TrainingPeaks DISCONNECT",
                                 "walk: FTP settings: 262 W saved",
                                 "walk: test panel: 10 road cards",
                                 "walk: registration: the server says ",
                                 "walk: registration: sent again as ",
                                 "logged in on the home page as Z. LIND"};
    // Position of the last flow found. Each search starts there, so a flow that is printed too
    // early does not count. The repeated "walk: summary: " entries have other flows between them,
    // and each therefore needs a summary line of its own further down.
    qsizetype at = 0;
    for (const char* flow : flows) {
        // A missing flow gives -1, and a search from -1 begins at the last character, so the flows
        // after it fail as well. The first failure is the one to read.
        at = r.out.indexOf(flow, at);
        EXPECT_GE(at, 0) << flow << "\n" << r.out.toStdString();
    }
    EXPECT_TRUE(r.out.startsWith("walk: start\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("walk: server list http://127.0.0.1:")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("walk:   server public http://127.0.0.1:")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("walk: server status 1")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("walk: done\n")) << r.out.toStdString();
}

TEST(QtProgramTest, WalkEndsAtOnceWhenNoListOrNoChosenServerCanCome) {
    // The names are printed without the terminal's control sequences they carry.
    ListServer list(R"({"status":200,"message":"OK","data":[)"
                    R"({"name":"dev\u001b[2J\u001b]0;x\u0007","api":"http://127.0.0.1:9/"}]})");
    struct Case {
        QString servers;
        const char* says;
    };
    // Built after the list server is listening, because Url() needs its port. The first address
    // lies under .test, a top-level domain reserved for testing that public DNS does not resolve.
    const Case cases[] = {
        {"http://servers.example.test/servers.json", "walk: the server list address"},
        {list.Url(), "walk: the server list has no server named \"public\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.servers.toStdString());
        TempFolder data;
        const Outcome r =
            RunProgram(QStringList{"--walk", "--servers", c.servers} + DataArgs(data), 20000);
        ASSERT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        // Well under the 20 s limit of the run, so a walk that waits for a server before it gives
        // up fails here even if its exit code is right.
        EXPECT_LT(r.seconds, 8) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.says)) << r.out.toStdString();
        // Newline is the one control character allowed. An escape (0x1b) or a bell (0x07) from the
        // server's name lies below the space and would fail.
        for (QChar ch : r.out) EXPECT_TRUE(ch == '\n' || ch >= ' ') << r.out.toStdString();
    }
    // Looks at how the name is printed. Of "dev", escape, "[2J", escape, "]0;x", bell, only the
    // three control characters are dropped, and the printable rest stays: dev[2J]0;x.
    TempFolder data;
    const Outcome r = RunProgram(QStringList{"--walk", "--servers", list.Url()} + DataArgs(data));
    EXPECT_TRUE(r.out.contains("walk:   server dev[2J]0;x http://127.0.0.1:9/"))
        << r.out.toStdString();
}

TEST(QtProgramTest, HeadlessDemoPrintsStatusLinesWritesTheFirstSnapshotAndQuits) {
    TempFolder data, shots;
    const Outcome r =
        RunProgram(QStringList{"--demo", "--headless", "--quit-after", "1.5", "--snapshot",
                               QString::fromStdString(shots.Path().string())} +
                   DataArgs(data));
    ASSERT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0);
    // Keeps the status lines alone, since the demo writes its own lines to the same stream.
    const QStringList lines =
        r.out.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^page="));
    ASSERT_GE(lines.size(), 1);
    // An upper bound as well, so that a run of 1.5 s which floods the output with status lines
    // fails.
    EXPECT_LE(lines.size(), 3);
    // Every field must be there, in this order, with a value that is not empty and has no spaces.
    // Only the number of riders has to be numeric, as the others may hold words.
    const QRegularExpression status(
        "^page=\\S+ login=\\S+ screen=\\S+ ride=\\S+ trainer=\\S+ power=\\S+ cadence=\\S+ "
        "hr=\\S+ "
        "riders=\\d+$");
    for (const QString& line : lines)
        EXPECT_TRUE(status.match(line).hasMatch()) << line.toStdString();
    // Stopped by the bound before the demo could end: it says so, where it was, and what it
    // wrote.
    const auto stopped = QRegularExpression(
                             "\ndemo: stopped by --quit-after after [12] s during the step "
                             "\"[a-zA-Z ]+\"; (done before: [^;]+; )?(\\d+) snapshots? in (.+)\n$")
                             .match(r.out);
    // Group 1 is the optional "done before" part, so the count is group 2 and the folder group 3
    // even when nothing was done before. The reported time may be 1 or 2 s, for a bound of 1.5 s
    // can be rounded either way.
    ASSERT_TRUE(stopped.hasMatch()) << r.out.toStdString();
    EXPECT_EQ(stopped.captured(3).toStdString(), shots.Path().string());
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(shots.Path()))
        names.push_back(e.path().filename().string());
    // A directory is listed in no particular order. The names begin with a number padded by zeros,
    // so sorting them as text puts them in the order of their numbers.
    std::sort(names.begin(), names.end());
    // Compares the count the app printed with the files really there, so any other file in the
    // folder would fail this too.
    EXPECT_EQ(std::to_string(names.size()), stopped.captured(2).toStdString());
    ASSERT_FALSE(names.empty());
    // rfind with position 0 can match only at the start, which makes it a test for a prefix.
    EXPECT_EQ(names.front().rfind("0001-", 0), 0u) << names.front();
    EXPECT_TRUE(r.err.contains("Servers: http://127.0.0.1:")) << r.err.toStdString();
}

// The whole road of the app, watched as a newcomer would: it ends by itself, says how long it
// takes and what it did, photographs each screen a rider would tell apart and keeps the
// per-notification lines out of the log.
TEST(QtProgramTest, TheHeadlessDemoDrivesTheWholeAppAndEndsWithItsSummary) {
    TempFolder data, shots;
    const QString dir = QString::fromStdString(shots.Path().string());
    // The limits are nested: the test expects under 320 s, the app stops itself at 330 s and
    // RunProgram kills it at 340 s. A demo that has to be stopped by its own bound is thus too
    // slow for the test, yet still gets to print where it was.
    const Outcome r = RunProgram(QStringList{"--demo", "--headless", "--trainer", "kickr-bike",
                                             "--snapshot", dir, "--quit-after", "330"} +
                                     DataArgs(data),
                                 340000);
    ASSERT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_LT(r.seconds, 320);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // first() and last() below need a list that is not empty.
    ASSERT_GE(lines.size(), 2);
    // The announced time has two or three digits and no leading zero, so anything from 10 to 999 s
    // passes.
    EXPECT_TRUE(QRegularExpression("^demo: the headless demo takes about [1-9]\\d\\d? s: ")
                    .match(lines.first())
                    .hasMatch())
        << lines.first().toStdString();
    // The status line names the trainer by the kind asked for.
    EXPECT_TRUE(
        r.out.contains(QRegularExpression("\npage=10-0 [^\n]* trainer=kickr-bike power=[1-9]")))
        << r.out.toStdString();
    // These lines belong to the log of a run with --verbose, which is not given here. The test
    // with the elite trainer checks that the switch brings such lines back.
    for (const char* debug : {"[SLOPE DEBUG]", "Characteristic Received"})
        EXPECT_FALSE(r.err.contains(debug)) << debug;
    // The summary line ends the demo's lines; a status line may still slip in after it.
    QString doneLine = lines.last();
    // Picks the summary wherever it stands. If there is none, doneLine stays the last line, the
    // pattern does not match and the failure prints the whole output.
    for (const QString& line : lines)
        if (line.startsWith("demo: done")) doneLine = line;
    // Group 1 is the time, group 2 the number of snapshots and group 3 the folder. The brackets
    // that the app prints are escaped and do not count as groups; a new group put before the last
    // two would shift the numbers used below. The text is fixed where the demo's data is fixed and
    // loose where a run may differ, as in the roads and the average power.
    const auto summary =
        QRegularExpression(
            "^demo: done in (\\d+) s: logged in, Screen App paired \\(\\w+\\), "
            "heart rate \\+ kickr-bike trainer connected, rode [a-z-]+ 20 s "
            "\\(avg [1-9]\\d* W\\), chatted in the ride, feedback sent, ended it into its "
            "summary, rode the workout "
            "\"Openers\" in ERG \\(3 of 3 done \\([0-3] on target\\)\\) into its "
            "summary, browser: \\d+ roads, \\d+ events over [12] pages?, \\d+ workouts, "
            "events page: \\d+ upcoming races, found [A-Za-z0-9]{10} by its code, "
            "signed up to [A-Z0-9 ]+, results of [A-Z0-9 ]+: 150th of 200, organised DEMO CRIT on "
            "[A-Z0-9 ]+, Orvane roads: 2 own, shared DEMO-901, imported PAT-903-SHARE, quick ride "
            "ready on rs-[a-z0-9-]+, dashboard: 45 online, rode with [A-Z][a-z]+ [A-Z][a-z]+, "
            "workouts: started Group Ride Tempo at \\+10 % on [A-Za-z ]+, "
            "equipped Helmet 25, avatar [A-Z][a-z]+, "
            "checklist [1-8]/8 done, survey answered 3, tour ticked, "
            "picked 74 kg "
            "on the profile and saved its details, ride history 2/7, a "
            "ride sent by e-mail, its summary of [A-Z][A-Za-z ]+, TrainingPeaks linked, FTP 262 "
            "W set, registered a new rider \\(Z\\. LIND\\) who logged in, (\\d+) snapshots "
            "in (.+)$")
            .match(doneLine);
    ASSERT_TRUE(summary.hasMatch()) << r.out.toStdString();
    EXPECT_EQ(summary.captured(3), dir);

    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(shots.Path()))
        names.push_back(e.path().filename().string());
    // Text order is the order of the shots, thanks to the padded number in front, and the search
    // below relies on it.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::to_string(names.size()), summary.captured(2).toStdString());
    // Each screen in the order the demo reaches it (other shots may come between).
    const char* const expected[] = {
        "-login.png",
        "-home.png",
        "-pair-a-screen-app-pin-error.png",  // a wrong PIN typed first
        "-home-side-panel.png",
        "-screen-app.png",
        "-riding-",
        "-roads-road-harbour-loop-1-",  // the road carousel swiped to the next road and back
        "-roads-road-col-du-vent-2-",
        "-roads-road-harbour-loop-1-",
        "-riding-in-ride",
        "-after-5-s.png",
        "-ride-chat-in-ride",
        "-riding-side-panel-settings-in-ride",
        "-end-bar-",
        "-ride-summary.png",
        "-ride-summary-route.png",  // scrolled down to the ride's map and profile
        "-riding-intervals-",
        "-ride-summary",
        "-home",              // the activity browser
        "-events.png",        // the events page from the side panel
        "-event-detail.png",  // a race found by its code
        "-events.png",
        "-event-detail.png",  // an upcoming race before the sign-up
        "-event-detail-results",
        "-organise-selector",
        "-organise-form",
        "-organise-bots",
        "-organise-advanced",
        "-organise-picker",
        "-orvane-library.png",
        "-orvane-detail.png",
        "-orvane-edit.png",
        "-orvane-detail-popup.png",  // the share code
        "-orvane-library-upload.png",
        "-orvane-library.png",  // with the imported road
        "-orvane-detail.png",
        "-orvane-actions",  // the Orvane road's page with its action row
        "-quick-ride-ready",
        "-riding-in-ride",  // the quick ride
        "-ride-summary",
        "-home-feed",  // the dashboard's banner and feed
        "-online-riders",
        "-rider.png",
        "-online-riders",
        "-riding-in-ride",  // the ride with an online rider
        "-ride-summary",
        "-workouts.png",  // the library from the side panel
        "-workout.png",
        "-riding-in-ride",  // the library workout
        "-ride-summary",
        "-equipment.png",
        "-equipment-items.png",  // the helmets
        "-equipment-detail.png",
        "-equipment.png",  // the helmet equipped
        "-avatars.png",
        "-equipment.png",  // the avatar changed
        "-getting-started.png",          // the checklist
        "-getting-started-options.png",  // a survey question
        "-profile.png",
        "-details.png",
        "-profile.png",
        "-ride-history",
        "-ride-summary",  // a past ride's summary from the history
        "-ride-history",
        "-connected-services",
        "-ftp-settings",
        "test-panel",
        "-login.png",  // logged out for the registration
        "-create-account.png",
        "-create-account-field-errors.png",
        "-home.png"};
    // The cursor into the sorted names. It stays on a match instead of stepping past it, so only a
    // different part moves it on: the second "-roads-road-harbour-loop-1-" needs a later shot
    // because "-roads-road-col-du-vent-2-" was found in between. Two equal parts in a row would be
    // met by a single shot.
    std::size_t at = 0;
    for (const char* part : expected) {
        while (at < names.size() && names[at].find(part) == std::string::npos) ++at;
        // Once a part is missing the cursor stands at the end and all the later parts fail too, so
        // the first message names the real gap.
        EXPECT_LT(at, names.size()) << "no " << part << " in order among the snapshots";
    }
    // The sensors shot may come at any point, so it is looked for in all the names and not in the
    // ordered list.
    std::string all;
    for (const auto& n : names) all += n + " ";
    EXPECT_TRUE(all.find("-sensors") != std::string::npos) << all;
}

// The demo's trainer of each kind: its driver connects, its power and cadence show, and the
// status line names the kind asked for. The verbose switch brings the notification lines back.
TEST(QtProgramTest, TheDemosTrainerOfAKindShowsItsPowerAndCadence) {
    TempFolder data;
    const Outcome r = RunProgram(QStringList{"--demo", "--headless", "--trainer", "elite",
                                             "--verbose", "--quit-after", "14"} +
                                     DataArgs(data),
                                 40000);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The first digit may not be zero, so a trainer that is connected but sends nothing, shown as
    // power=0, does not match. One matching status line in the 14 s is enough.
    const QRegularExpression riding("trainer=elite power=[1-9]\\d* cadence=[1-9]\\d* ");
    EXPECT_TRUE(riding.match(r.out).hasMatch()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("Demo: the virtual trainer is QD")) << r.err.toStdString();
    // The counterpart of the check in the full demo, where the same kind of line must be absent.
    EXPECT_TRUE(r.err.contains("[Debug] Device: C0:FF:EE:") &&
                r.err.contains(" Characteristic Received: "))
        << r.err.toStdString();
}

// The phone opens an event link: its code waits for the demo login and reaches the events pages.
TEST(QtProgramTest, ALinkGivenOnTheCommandLineIsOpenedInTheApp) {
    TempFolder data;
    // The code mixes upper and lower case, and both checks below look for it unchanged, so a step
    // that altered its case would be noticed.
    const Outcome r = RunProgram(QStringList{"--demo", "--headless", "--quit-after", "3", "--link",
                                             "https://web.nolvi.test/event?code=AB12cd34EF"} +
                                 DataArgs(data));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("CODE: AB12cd34EF")) << r.err.toStdString();
    // The events search asks the web API for it.
    EXPECT_TRUE(r.err.contains("roads/event/AB12cd34EF")) << r.err.toStdString();
}

TEST(QtProgramTest, ServersApplyToTheirRunOnlyAndLeftoversAreDropped) {
    TempFolder data;
    const std::filesystem::path ini = data.Path() / "settings.ini";
    {
        // What earlier versions saved for a --servers run.
        std::ofstream(ini) << "[General]\nServersUrl=javascript:alert(1)\n";
    }
    // Both runs use the same data folder, so the second one sees whatever the first has left in
    // the settings.
    const QStringList run = QStringList{"--headless", "--quit-after", "0.5"} + DataArgs(data);
    const Outcome first =
        RunProgram(run + QStringList{"--servers", "https://servers.example.test/list.json"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains("Servers: https://servers.example.test/list.json"))
        << first.err.toStdString();
    // Looks for the key and not for a value. That covers both rules at once: the old entry is
    // gone, and the address given for this run was not stored in its place.
    EXPECT_EQ(ReadFile(ini).find("ServersUrl"), std::string::npos) << ReadFile(ini);

    // The same arguments without --servers. Neither the leftover address nor the one from the
    // first run may show up again in the log.
    const Outcome second = RunProgram(run);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("Servers: (default)")) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains("servers.example.test")) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains("javascript")) << second.err.toStdString();
}

// RunProgram returns only after the child has ended, while this test needs the process id of a
// living one, so it handles the QProcess itself. No --quit-after is given: the signal has to be
// what ends the run. If an ASSERT leaves early, the QProcess destructor kills the child.
TEST(QtProgramTest, InterruptTerminateAndHangUpEndItCleanly) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        TempFolder data;
        QProcess p;
        p.start(QStringLiteral(NOLVI_PROGRAM), QStringList{"--headless"} + DataArgs(data));
        // The first output shows that the app is up. A signal sent sooner could still meet its
        // default action, which ends the process at once.
        ASSERT_TRUE(p.waitForReadyRead(20000)) << "no status line";
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(10000));
        // QProcess reports a process killed by a signal as CrashExit, so NormalExit with code 0
        // means that the app took the signal and left by itself.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(p.exitCode(), 0) << sig;
    }
}

TEST(QtProgramTest, HelpNamesTheProgramAndItsOptions) {
    // Help that was asked for goes to standard output with code 0, whereas the usage text after an
    // error goes to standard error with code 2.
    const Outcome r = RunProgram({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("Usage: nolvi [options]\n")) << r.out.toStdString();
    for (const char* option : {"--servers <URL>", "--demo", "--headless", "--snapshot <DIR>",
                               "--walk", "--quit-after <SECONDS>", "--data <DIR>", "--verbose"})
        EXPECT_TRUE(r.out.contains(option)) << option;
}

TEST(QtProgramTest, UsageErrorsEndWithTwo) {
    // Each would otherwise start a run that never ends or ignores what was asked.
    const QStringList cases[] = {
        {"--no-such-option"},
        {"--headless", "walk"},
        {"--headless", "--quit-after", "nan"},
        {"--headless", "--quit-after", "inf"},
        {"--headless", "--quit-after", "-1"},
        {"--headless", "--quit-after", "0"},
        {"--headless", "--quit-after", "soon"},
        {"--headless", "--quit-after"},
        {"--headless", "--servers", ""},
        {"--headless", "--servers", "not a url"},
        {"--headless", "--servers", "servers.json"},
        {"--headless", "--link", "not a link"},
        {"--headless", "--link"},
        {"--headless", "--trainer", "elite"},
        {"--demo", "--headless", "--trainer", "rowing-machine"},
    };
    // DataArgs comes last, so in the cases that end in a bare --quit-after or --link, the next
    // argument the app sees is --data and not the end of the line.
    for (const auto& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        TempFolder data;
        // An app that accepted the arguments and started to run would be killed after 10 s and
        // show up as CrashExit.
        const Outcome r = RunProgram(args + DataArgs(data), 10000);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith("nolvi: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage: nolvi [options]")) << r.err.toStdString();
        // Nothing on standard output means that no status line was printed, and the error text
        // stays out of a pipe that reads the output.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// The arguments are well formed here and the folder is at fault, so the exit code is 1 and not the
// 2 of a usage error.
TEST(QtProgramTest, UnusableFoldersRefuseToStartWithTheReason) {
    TempFolder tmp;
    // A plain file where a folder is expected. It serves as the folder itself and, with "/sub", as
    // a parent in which nothing can be created.
    const std::filesystem::path file = tmp.Path() / "a-file";
    std::ofstream(file) << "x";
    const QString f = QString::fromStdString(file.string());
    struct Case {
        QStringList args;
        const char* says;
    };
    std::vector<Case> cases = {
        {{"--data", f}, "the data folder"},
        {{"--data", f + "/sub"}, "the data folder"},
        {{"--data", "/proc"}, "cannot be written"},  // read-only even for root
        {{"--data", "/proc/nolvi-data"}, "cannot be created"},
        {{"--snapshot", f}, "the snapshot folder"},
        {{"--snapshot", "/proc/nolvi-shots"}, "the snapshot folder"},
    };
    std::filesystem::path readOnly = tmp.Path() / "read-only";
    if (::geteuid() != 0) {  // root writes into a folder of mode 0500
        std::filesystem::create_directory(readOnly);
        // Read and execute for the owner is mode 0500: the folder can be listed and entered, but
        // no file can be made in it.
        std::filesystem::permissions(
            readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        cases.push_back(
            {{"--data", QString::fromStdString(readOnly.string())}, "cannot be written"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QStringList args = QStringList{"--headless", "--quit-after", "1"} + c.args;
        TempFolder data;
        // The snapshot cases get a good data folder, so that only the snapshot folder can be the
        // reason for the refusal. The other cases bring their own --data and must not get a second
        // one.
        if (!c.args.contains("--data")) args += DataArgs(data);
        const Outcome r = RunProgram(args, 15000);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();  // no status line: it never ran
    }
    std::error_code ec;  // lets the temporary folder go
    // For root the folder was never made and the call fails; the form that takes an error code
    // reports this in ec instead of throwing.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all, ec);
}

// The start-up check of a data folder that does not exist yet makes it, owner-only with the
// folders above it, and leaves no probe anywhere; probes that a killed check left are removed.
TEST(QtProgramTest, TheFolderCheckCreatesAMissingFolderAndLeavesNoProbe) {
    using std::filesystem::perms;
    TempFolder tmp;
    // Two levels are missing, "fresh" and "data", so the app has to create the parent as well.
    const auto data = tmp.Path() / "fresh" / "data";
    // Counts the entries whose name starts with the probe's prefix; each comparison adds 1 or 0.
    // The folder must exist, because directory_iterator throws otherwise.
    auto probes = [](const std::filesystem::path& folder) {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            n += e.path().filename().string().rfind(".nolvi-write-check-", 0) == 0;
        return n;
    };
    const QStringList run = {"--headless", "--quit-after", "1", "--data",
                             QString::fromStdString(data.string())};
    const Outcome first = RunProgram(run, 15000);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The mask keeps all the permission bits, so the result must be exactly 0700: any right for
    // group or others fails, and so does a missing one for the owner.
    for (const auto& folder : {data, data.parent_path()})
        EXPECT_EQ(std::filesystem::status(folder).permissions() & perms::all, perms::owner_all)
            << folder;
    EXPECT_EQ(probes(tmp.Path()) + probes(data.parent_path()), 0);

    { std::ofstream(data / ".nolvi-write-check-a1B2c3") << "x"; }
    // The file planted above has the prefix of a probe but was not made by this run. The count in
    // the data folder must go from 1 to 0, which shows that old probes are cleared by name.
    const Outcome second = RunProgram(run, 15000);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(probes(data), 0);
}

TEST(QtProgramTest, ADisplayThatDoesNotAnswerFallsBackToHeadless) {
    // A copy of the environment, changed for the child alone. QT_QPA_PLATFORM would pick the
    // platform plugin outright and WAYLAND_DISPLAY could lead to a display that works, so both are
    // removed and only the dead DISPLAY is left.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", ":97");  // no X server listens there
    // The probe is first run by itself: with no display answering, it must end in an ordinary way
    // with code 1, neither hanging nor crashing.
    const Outcome probe = RunProgram({"--probe-display"}, 15000, env);
    EXPECT_EQ(probe.status, QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode, 1) << probe.err.toStdString();

    TempFolder data;
    // --headless is left out on purpose, since the app has to find out by itself that it cannot
    // show a window.
    const Outcome r = RunProgram(QStringList{"--quit-after", "1"} + DataArgs(data), 20000, env);
    ASSERT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("running headless")) << r.err.toStdString();
    // The notice about the fallback belongs on standard error, so the output begins with a status
    // line just as in a run started with --headless.
    EXPECT_TRUE(r.out.startsWith("page=")) << r.out.toStdString();
}

}  // namespace
}  // namespace nolvi::qttest
