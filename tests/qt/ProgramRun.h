#pragma once

// The app's program run as a child of the test: its exit, output and time. The test's target
// names the program in NOLVI_PROGRAM.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

#include "QtTestApp.h"

namespace nolvi::qttest {

struct Outcome {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
    double seconds = 0;
};

// Runs the app while this process's event loop runs, so that a server of the test can answer.
inline Outcome RunProgram(
    const QStringList& args, int timeoutMs = 30000,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setProcessEnvironment(env);
    const auto started = std::chrono::steady_clock::now();
    p.start(QStringLiteral(NOLVI_PROGRAM), args);
    Outcome r;
    if (!p.waitForStarted(10000) ||
        !PumpUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace nolvi::qttest
