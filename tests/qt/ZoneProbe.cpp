// Prints the wall clock's local UTC offset in seconds for each Unix time given, one per line.
// The time-zone test runs it as a child with TZ set, since the zone is fixed at start-up.
//   qt_zone_probe <unix seconds>...

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include "platform/qt/QtWallClock.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    nolvi::QtWallClock clock;
    for (int i = 1; i < argc; ++i)
        std::printf("%d\n", clock.LocalOffsetSeconds(std::strtoll(argv[i], nullptr, 10)));
    return 0;
}
