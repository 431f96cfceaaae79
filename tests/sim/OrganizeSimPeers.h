/*
 * Gives a test a running simulator and turns a web call into an Answer whose parts can be checked
 * one by one. SetUp starts the simulator, fixes the clock, resets the calendar and logs both
 * accounts in; the headers kept in demo and pat are what a test passes along to say who is asking.
 * data() goes through get(), and get() and post() go through call(), which pumps the event loop
 * until the reply is finished, so tests read as plain steps in order.
 */
#pragma once

// The phone's web calls for the organising and Orvane road tests: both demo accounts logged in,
// the events' clock set, and one request helper for every method.

#include "QtTestApp.h"

#include "sim/Simulator.h"
#include "sim/WebApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace nolvi::sim::test {

// 2027-03-20 12:00 UTC: a week before Berlin's clocks go forward (2027-03-28 01:00 UTC).
constexpr qint64 kOrganizeNow = 1805544000;

// When the time runs out, finished stays false and the rest keeps its defaults, so status() is 0.
// httpStatus is that of the HTTP answer, while status() is the one written inside the envelope.
struct Answer {
    bool finished = false;
    int httpStatus = 0;
    QByteArray contentType;
    QByteArray body;
    QJsonObject envelope;
    int status() const { return envelope["status"].toInt(); }
    QJsonValue data() const { return envelope["data"]; }
    QJsonObject errors() const { return envelope["error_messages"].toObject(); }
};

// Form fields, sent in key order.
using Form = std::map<QString, QString>;

inline QByteArray encoded(const Form& form) {
    QByteArray body;
    for (const auto& [key, value] : form) {
        if (!body.isEmpty()) body += '&';
        // Key and value are encoded separately, so "&" or "=" inside a value cannot split the
        // form. {"laps": "3", "name": "A B"} becomes "laps=3&name=A%20B".
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

class OrganizeSimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        // A fixed clock lets the tests write dates out in full: 14:00 on that day in zone 2 is
        // "now" whatever the real date.
        sim.web().setEventNow(kOrganizeNow);
        sim.web().resetEventCalendar();
        demo = login(WebApi::kDemoEmail, &demoUser);
        pat = login(WebApi::kSecondEmail, &patUser);
    }

    // Returns the headers for later calls and writes the login's data to *user, which must not be
    // null. A refused login leaves the object empty and both header values blank.
    Headers login(const QString& email, QJsonObject* user) {
        const QByteArray form = "email=" + QUrl::toPercentEncoding(email) +
                                "&password=" + QUrl::toPercentEncoding(WebApi::kDemoPassword);
        *user = QJsonDocument::fromJson(fetch(sim.baseUrl() + "auth/login", &form).body)
                    .object()["data"]
                    .toObject();
        return {{"uuid", (*user)["uuid"].toString().toUtf8()},
                {"token", (*user)["token"].toString().toUtf8()}};
    }

    // One request; `path` may carry a query. A form is sent form-encoded.
    Answer call(const QByteArray& method, const QString& path, const Headers& headers,
                const QByteArray* form = nullptr, int timeoutMs = 5000) {
        // Declared before the reply, whose parent it is, so that the unique_ptr deletes the reply
        // first on every way out.
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(sim.baseUrl() + path)};
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        if (form)
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
        std::unique_ptr<QNetworkReply> reply(form
                                                 ? manager.sendCustomRequest(request, method, *form)
                                                 : manager.sendCustomRequest(request, method));
        Answer answer;
        answer.finished = pumpUntil([&] { return reply->isFinished(); }, timeoutMs);
        // The reply is aborted and the Answer returned as it is. That is no test failure by
        // itself; the caller decides by looking at finished or status().
        if (!answer.finished) {
            reply->abort();
            return answer;
        }
        answer.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        answer.body = reply->readAll();
        answer.envelope = QJsonDocument::fromJson(answer.body).object();
        return answer;
    }
    Answer get(const QString& path, const Headers& headers) { return call("GET", path, headers); }
    Answer post(const QString& path, const Headers& headers, const Form& form) {
        const QByteArray body = encoded(form);
        return call("POST", path, headers, &body);
    }
    // The data of a GET that must succeed.
    QJsonValue data(const QString& path, const Headers& headers) {
        const Answer answer = get(path, headers);
        // Prints the path and the body on failure, as the callers usually look at one member and
        // could not show why it is missing. The check is not fatal, so the data is returned all
        // the same.
        EXPECT_EQ(answer.status(), 200) << path.toStdString() << " " << answer.body.toStdString();
        return answer.data();
    }
    static QList<int> ids(const QJsonValue& list) {
        QList<int> out;
        for (const QJsonValue& value : list.toArray()) out << value["id"].toInt();
        return out;
    }
    // Gives the first item with that id, or an empty object when there is none, which a caller can
    // test with isEmpty().
    static QJsonObject withId(const QJsonValue& list, int id) {
        for (const QJsonValue& value : list.toArray())
            if (value["id"].toInt() == id) return value.toObject();
        return {};
    }

    Simulator sim;
    Headers demo, pat;
    QJsonObject demoUser, patUser;
};

}  // namespace nolvi::sim::test
