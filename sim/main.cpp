// nolvi-sim: the platform's servers on loopback, for the demo and for manual runs of the app.

#include "sim/Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

// Both ends stay -1 until installSignalHandlers() makes the pair. onSignal() writes to end 0 and
// the notifier in main() watches end 1. The pair is global because a handler gets only the signal
// number.
int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: wake the event loop, which quits.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

bool installSignalHandlers() {
    // The pair comes before the handlers, since onSignal() needs a descriptor to write to.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The chain stops at the first failure, so errno still belongs to that call when main() passes
    // it to perror().
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGHUP, &action, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nolvi-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-ins of the web API, the gateway and the road server."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help."));
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Port of the web API (default: a free one)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption printConfigOption(
        QStringLiteral("print-config"),
        QStringLiteral("Print the address of servers.json on the first line of the output."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Print a line for everything received."));
    parser.addOptions({helpOption, portOption, printConfigOption, verboseOption});
    // The usage names the program, not the path it was started by.
    QString helpText = parser.helpText();
    // The first line is cut off just before its newline. Without a newline indexOf() gives -1,
    // which max() turns into 0, so the whole text is kept.
    helpText = QStringLiteral("Usage: nolvi-sim [options]") +
               helpText.mid(std::max<qsizetype>(0, helpText.indexOf('\n')));
    // Usage errors end with 2, as they do in the app.
    auto usageError = [&](const QString& text) {
        std::fprintf(stderr, "nolvi-sim: %s\n%s", qPrintable(text), qPrintable(helpText));
        return 2;
    };
    // parse() only reports an error, where process() would print it and exit by itself.
    if (!parser.parse(QCoreApplication::arguments())) return usageError(parser.errorText());
    // Help comes before the checks below, so --help with --port abc still prints the usage and
    // returns 0. An unknown option beside --help has already failed in parse().
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(helpText), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    bool portOk = false;
    // toUInt() clears portOk for an empty, negative or non-numeric value. 70000 converts and is
    // caught by the range check, which also keeps the later cast to quint16 lossless.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535)
        return usageError(QStringLiteral("--port needs a number from 0 to 65535"));

    if (!installSignalHandlers()) {
        std::perror("nolvi-sim: signal set-up");
        return 1;
    }
    // A signal that comes before the event loop runs is not lost: its byte waits in the socket
    // until the notifier sees it.
    QSocketNotifier stopNotifier(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        // The byte must be taken out, because the notifier fires for as long as the descriptor is
        // readable.
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });

    nolvi::sim::Simulator::Options options;
    options.httpPort = static_cast<quint16>(port);
    options.echo = parser.isSet(verboseOption);
    // Declared after app, so it is destroyed while the application object still exists.
    nolvi::sim::Simulator simulator(options);
    QString error;
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "nolvi-sim: %s\n", qPrintable(error));
        return 1;
    }

    if (parser.isSet(printConfigOption)) {
        std::printf("%s\n", qPrintable(simulator.serversUrl()));
        // Stdout is fully buffered when it is a pipe; without the flush, a process reading the
        // address would wait for it.
        std::fflush(stdout);
    }
    std::fprintf(stderr, "nolvi-sim: web API %s, gateway %s, road server %s and udp 127.0.0.1:%u\n",
                 qPrintable(simulator.baseUrl()), qPrintable(simulator.gateway().url()),
                 qPrintable(simulator.roadWs().url()), unsigned{simulator.roadUdpPort()});
    std::fprintf(stderr,
                 "nolvi-sim: Screen App %s (%s) shows PIN %s: type it on the app's Screen App "
                 "page to pair it with your account\n",
                 qPrintable(simulator.screenApp().screen().id),
                 qPrintable(simulator.screenApp().screen().name),
                 qPrintable(simulator.screenApp().pin()));

    const int rc = QCoreApplication::exec();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    return rc;
}
