/*
 * Turns Qt's event loop from inside a test, so that replies and timers make progress while the
 * test waits. fetch sends its request and hands the waiting to pumpUntil; pumpFor runs the loop
 * for a set time with no condition.
 */
#include "QtTestApp.h"
#include "qtsupport/QtAppEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace nolvi::sim::test {

namespace {

// Nothing reads the value; initialising it is what makes the registration happen.
[[maybe_unused]] const bool registered = qtsupport::RegisterQtApp<QCoreApplication>("sim_tests");

}  // namespace

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the clock, so one that already holds succeeds even with a
    // timeout of 0. Between checks the loop runs for about 5 ms.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void pumpFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

HttpResult fetch(const QString& url, const QByteArray* form, const Headers& headers,
                 int timeoutMs) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    QElapsedTimer timer;
    timer.start();
    QNetworkReply* reply = nullptr;
    if (form) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = manager.post(request, *form);
    } else {
        reply = manager.get(request);
    }
    HttpResult result;
    result.finished = pumpUntil([reply] { return reply->isFinished(); }, timeoutMs);
    result.elapsedMs = timer.elapsed();
    if (result.finished) {
        result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.error = reply->error();
        result.body = reply->readAll();
    } else {
        // After a timeout the result keeps its defaults, with httpStatus 0 and an empty body.
        reply->abort();
    }
    delete reply;
    return result;
}

}  // namespace nolvi::sim::test
