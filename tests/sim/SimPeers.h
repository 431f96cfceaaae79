#pragma once

// The phone's side of the simulator in tests: a web session from the login, a websocket peer
// on the gateway or the road server, and a fixture that holds the simulator.

#include "QtTestApp.h"

#include "sim/Simulator.h"
#include "sim/WebApi.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace nolvi::sim::test {

struct Session {
    QString uuid;
    QString token;
    int shortId = 0;
};

// The session the web API's login at `baseUrl` answers (empty when it refuses).
inline Session login(const QString& baseUrl, const QString& email = WebApi::kDemoEmail,
                     const QString& password = WebApi::kDemoPassword) {
    const QByteArray form = "email=" + QUrl::toPercentEncoding(email) +
                            "&password=" + QUrl::toPercentEncoding(password);
    const auto result = fetch(baseUrl + "auth/login", &form);
    const QJsonObject user = QJsonDocument::fromJson(result.body).object()["data"].toObject();
    return {user["uuid"].toString(), user["token"].toString(), user["shortId"].toInt()};
}

// A phone on a websocket: sends "JSON|||" binary frames, keeps every text it receives as text
// (for member order), parsed, and with the moment it arrived.
struct Peer {
    // `waitMs`: how long waitFor waits when not told.
    explicit Peer(const QString& url, int waitMs = 3000) : waitMs(waitMs) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            texts.append(text);
            received.append(QJsonDocument::fromJson(text.toUtf8()).object());
            arrivals.append(clock.elapsed());
        });
        clock.start();
        socket.open(QUrl(url));
    }
    bool waitConnected() {
        return pumpUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QString& name, const QJsonObject& payload = {}) {
        const QJsonObject frame{{"type", "request"},
                                {"request", name},
                                {"timestamp", 1700000000},
                                {"payload", payload}};
        sendBytes(QJsonDocument(frame).toJson(QJsonDocument::Compact) + "|||");
    }
    void sendBytes(const QByteArray& bytes) { socket.sendBinaryMessage(bytes); }
    // The road server's spectate and the gateway's register, with the session's credentials.
    void spectate(const Session& s, const QString& clientUuid = QStringLiteral("device-7")) {
        send("spectate", {{"uuid", s.uuid}, {"token", s.token}, {"clientUUID", clientUuid}});
    }
    void registerWith(const Session& s) {
        send("gateway_register", {{"uuid", s.uuid}, {"token", s.token}, {"type", 0}});
    }
    QList<QJsonObject> named(const QString& type, const QString& request) const {
        QList<QJsonObject> found;
        for (const QJsonObject& frame : received)
            if (frame["type"] == type && frame["request"] == request) found.append(frame);
        return found;
    }
    QList<QJsonObject> payloads(const QString& type, const QString& request) const {
        QList<QJsonObject> found;
        for (const QJsonObject& frame : named(type, request))
            found.append(frame["payload"].toObject());
        return found;
    }
    bool waitFor(const QString& type, const QString& request, qsizetype count = 1) {
        return waitFor(type, request, count, waitMs);
    }
    bool waitFor(const QString& type, const QString& request, qsizetype count, int timeoutMs) {
        return pumpUntil([&] { return named(type, request).size() >= count; }, timeoutMs);
    }

    int waitMs;
    QWebSocket socket;
    QElapsedTimer clock;
    QStringList texts;
    QList<QJsonObject> received;
    QList<qint64> arrivals;
};

// A test with the simulator, and the phone's steps against it.
class SimFixture : public ::testing::Test {
protected:
    Session login() { return test::login(sim.baseUrl()); }
    // A road server link whose spectate has been accepted.
    std::unique_ptr<Peer> spectating(const Session& session,
                                     const QString& clientUuid = QStringLiteral("device-7"),
                                     int waitMs = 3000) {
        auto link = std::make_unique<Peer>(sim.roadWs().url(), waitMs);
        EXPECT_TRUE(link->waitConnected());
        link->spectate(session, clientUuid);
        EXPECT_TRUE(link->waitFor("response", "spectate"));
        return link;
    }

    Simulator sim;
};

}  // namespace nolvi::sim::test
