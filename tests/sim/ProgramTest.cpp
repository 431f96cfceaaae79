/*
 * Runs the simulator program as a child process and checks it from outside: the address it prints,
 * the server list it serves there, how it ends on a signal, and what it writes for help and for
 * bad arguments. Tests that need a running server go through startAndReadConfig, whose line is
 * both the URL to fetch and the sign that the program is up. Only then is a signal sent, and the
 * exit status and code are read once the process has finished.
 */
#include "QtTestApp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <csignal>

namespace nolvi::sim {
namespace {

// Starts the program and reads the first line it prints.
QString startAndReadConfig(QProcess& process, const QStringList& arguments) {
    process.start(QStringLiteral(NOLVI_SIM_PROGRAM), arguments);
    if (!process.waitForStarted(5000)) return {};
    // Also stops waiting when the process ends, so a program that dies early gives an empty line
    // at once and not after ten seconds. A program that cannot be started gives an empty line as
    // well.
    test::pumpUntil([&] { return process.canReadLine() || process.state() != QProcess::Running; },
                    10000);
    return QString::fromUtf8(process.readLine()).trimmed();
}

void expectServesItsOwnList(const QString& serversUrl) {
    const test::HttpResult result = test::fetch(serversUrl);
    ASSERT_TRUE(result.finished);
    const QJsonObject envelope = QJsonDocument::fromJson(result.body).object();
    EXPECT_EQ(envelope["status"].toInt(), 200);
    const QJsonArray servers = envelope["data"].toArray();
    ASSERT_FALSE(servers.isEmpty());
    EXPECT_EQ(servers[0]["name"].toString(), "public");
    // The list has to point back at the server it came from: the entry's api address, which ends
    // in a slash, plus "servers.json" must be the very URL just fetched, port included.
    EXPECT_EQ(servers[0]["api"].toString() + "servers.json", serversUrl);
}

TEST(ProgramTest, PrintsServersAddressAndStopsCleanlyOnSigterm) {
    QProcess process;
    const QString line = startAndReadConfig(process, {"--print-config"});
    EXPECT_TRUE(
        QRegularExpression(R"(^http://127\.0\.0\.1:\d+/servers\.json$)").match(line).hasMatch())
        << line.toStdString();
    expectServesItsOwnList(line);

    process.terminate();  // SIGTERM
    ASSERT_TRUE(process.waitForFinished(10000));
    // A process killed by the signal itself would be reported as CrashExit, so NormalExit with
    // code 0 shows that the program caught it and ended by itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST(ProgramTest, TakesTheGivenPortAndStopsCleanlyOnSigint) {
    // Listening on port 0 lets the system pick a free port. The probe closes again before the
    // program starts, since the program has to listen on that port itself.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    QProcess process;
    const QString line =
        startAndReadConfig(process, {"--port", QString::number(port), "--print-config"});
    EXPECT_EQ(line, QStringLiteral("http://127.0.0.1:%1/servers.json").arg(port));
    expectServesItsOwnList(line);

    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST(ProgramTest, StopsCleanlyOnHangUp) {
    QProcess process;
    ASSERT_FALSE(startAndReadConfig(process, {"--print-config"}).isEmpty());
    ::kill(static_cast<pid_t>(process.processId()), SIGHUP);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST(ProgramTest, HelpNamesTheProgramAndItsOptions) {
    QProcess process;
    process.start(QStringLiteral(NOLVI_SIM_PROGRAM), {"--help"});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith("Usage: nolvi-sim [options]\n")) << out.toStdString();
    for (const char* option : {"--port <N>", "--print-config", "--verbose"})
        EXPECT_TRUE(out.contains(option)) << option;
}

TEST(ProgramTest, UsageErrorsEndWithTwo) {
    // In turn: no number, above 65535, negative, a missing value, an unknown option and a stray
    // argument.
    const QStringList cases[] = {
        {"--port", "abc"}, {"--port", "70000"},  {"--port", "-1"},
        {"--port"},        {"--no-such-option"}, {"--print-config", "stray"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess process;
        process.start(QStringLiteral(NOLVI_SIM_PROGRAM), args);
        // A program that accepted such arguments would go on serving. It is killed and waited for,
        // so the next row still runs.
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "still running";
            continue;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.startsWith("nolvi-sim: ")) << err.toStdString();
        EXPECT_TRUE(err.contains("Usage: nolvi-sim [options]")) << err.toStdString();
    }
}

}  // namespace
}  // namespace nolvi::sim
