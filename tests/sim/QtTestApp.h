#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>

#include <functional>

namespace nolvi::sim::test {

// Runs the Qt event loop until `done` holds or `timeoutMs` passes; true when it held.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the Qt event loop for a while.
void pumpFor(int ms);

struct HttpResult {
    bool finished = false;
    int httpStatus = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    qint64 elapsedMs = 0;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// One request through a real QNetworkAccessManager; a POST when `form` is given (form-encoded).
HttpResult fetch(const QString& url, const QByteArray* form = nullptr, const Headers& headers = {},
                 int timeoutMs = 5000);

}  // namespace nolvi::sim::test
