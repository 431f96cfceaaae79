/*
 * Loads fixtures from the Qt resources under one fixed prefix; json() builds on read(), and both
 * turn a failure into a warning and an empty result for the caller to test.
 */
#include "sim/Fixtures.h"

#include <QDebug>
#include <QFile>
#include <QJsonParseError>

namespace nolvi::sim {

QByteArray Fixtures::read(const QString& name) {
    QFile file(QStringLiteral(":/nolvi-sim/data/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "nolvi-sim: fixture missing:" << name;
        return {};
    }
    return file.readAll();
}

QJsonDocument Fixtures::json(const QString& name) {
    const QByteArray bytes = read(name);
    // A missing file was reported by read(); an empty one gives a null document silently.
    if (bytes.isEmpty()) return {};
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "nolvi-sim: fixture" << name
                             << "is not JSON:" << error.errorString() << "at" << error.offset;
        return {};
    }
    return document;
}

}  // namespace nolvi::sim
