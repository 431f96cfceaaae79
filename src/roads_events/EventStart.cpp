#include "roads_events/EventStart.h"

#include <cstdio>

#include "platform/Clock.h"

namespace nolvi {
namespace {

std::string WallText(const LocalDateTime& local) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:00", local.year, local.month,
                  local.day, local.hour, local.minute);
    return text;
}

}  // namespace

EventStart EventStart::FromLocal(const LocalDateTime& local, const Clock& clock) {
    // Offsets change on whole minutes, so the seconds never move the start to another offset.
    return FromUnix(local.ToUnix(clock), clock);
}

EventStart EventStart::FromUnix(std::int64_t unixSeconds, const Clock& clock) {
    const int offset = clock.LocalOffsetSeconds(unixSeconds);
    // Integer division cuts toward zero: -03:30 gives -3.
    return {WallText(LocalDateTime::At(unixSeconds, clock)), std::to_string(offset / 3600)};
}

}  // namespace nolvi
