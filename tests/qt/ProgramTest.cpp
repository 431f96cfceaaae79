#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>

#include "QtTestApp.h"
#include "TempFolder.h"

namespace nolvi::qttest {
namespace {

struct Outcome {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
};

Outcome RunProgram(const QStringList& args, int timeoutMs = 30000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral(NOLVI_PROGRAM), args);
    Outcome r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

QStringList DataArgs(const TempFolder& data) {
    return {QStringLiteral("--data"), QString::fromStdString(data.Path().string())};
}

TEST(QtProgramTest, WalkFetchesTheSimulatorsServerListAndEndsWithZero) {
    TempFolder data;
    const Outcome r = RunProgram(QStringList{"--walk"} + DataArgs(data));
    ASSERT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.startsWith("walk: start\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("walk: server list http://127.0.0.1:")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("walk:   server public http://127.0.0.1:")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("walk: server status 1")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("walk: done\n")) << r.out.toStdString();
}

TEST(QtProgramTest, HeadlessDemoPrintsStatusLinesWritesTheFirstSnapshotAndQuits) {
    TempFolder data, shots;
    const Outcome r =
        RunProgram(QStringList{"--demo", "--headless", "--quit-after", "1.5", "--snapshot",
                               QString::fromStdString(shots.Path().string())} +
                   DataArgs(data));
    ASSERT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 1);
    EXPECT_LE(lines.size(), 3);
    const QRegularExpression status(
        "^page=\\S+ login=\\S+ screen=\\S+ ride=\\S+ power=\\S+ cadence=\\S+ hr=\\S+ "
        "riders=\\d+$");
    for (const QString& line : lines)
        EXPECT_TRUE(status.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(std::filesystem::exists(shots.Path() / "0001-start.png"));
    std::ifstream ini(data.Path() / "settings.ini");
    std::stringstream text;
    text << ini.rdbuf();
    EXPECT_NE(text.str().find("ServersUrl=http://127.0.0.1:"), std::string::npos) << text.str();
}

TEST(QtProgramTest, InterruptAndTerminateEndItCleanly) {
    for (int sig : {SIGINT, SIGTERM}) {
        TempFolder data;
        QProcess p;
        p.start(QStringLiteral(NOLVI_PROGRAM), QStringList{"--headless"} + DataArgs(data));
        ASSERT_TRUE(p.waitForReadyRead(20000)) << "no status line";
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(p.exitCode(), 0) << sig;
    }
}

TEST(QtProgramTest, UnknownOptionIsAUsageError) {
    const Outcome r = RunProgram({"--no-such-option"});
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
}  // namespace nolvi::qttest
