/*
 * Reads wall time and zone offset from Qt and steady time from the standard library.
 */
#include "platform/qt/QtWallClock.h"

#include <QDateTime>
#include <QTimeZone>

#include <chrono>

namespace nolvi {

std::int64_t QtWallClock::UtcMillis() const {
    return QDateTime::currentMSecsSinceEpoch();
}

// The offset is the one in force at the given moment, so summer and winter times can differ.
int QtWallClock::LocalOffsetSeconds(std::int64_t unixSeconds) const {
    return QTimeZone::systemTimeZone().offsetFromUtc(
        QDateTime::fromSecsSinceEpoch(unixSeconds, QTimeZone::utc()));
}

double QtWallClock::SteadySeconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace nolvi
