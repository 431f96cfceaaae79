#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

namespace nolvi::sim {

// The world data files of sim/data/, embedded in the library so the binary runs from anywhere.
class Fixtures {
public:
    // The raw bytes of data/<name>; empty (with a warning) when missing.
    static QByteArray read(const QString& name);
    // data/<name> parsed; a null document (with a warning) when missing or malformed.
    static QJsonDocument json(const QString& name);
};

}  // namespace nolvi::sim
