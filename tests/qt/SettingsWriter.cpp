// Writes bursts of settings with a sync after each and acknowledges each burst on stdout, until
// it is killed. The settings durability test runs it as a child and kills it mid-burst.
//   qt_settings_writer <ini file> <key prefix>

#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "platform/qt/QtSettings.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    QCoreApplication app(argc, argv);
    nolvi::QtSettings settings(argv[1]);
    const std::string prefix = argv[2];
    for (int i = 0;; ++i) {
        const std::string key = prefix + std::to_string(i);
        settings.SetString(key + "/text", "value " + std::to_string(i) + std::string(40, 'x'));
        settings.SetInt(key + "/number", i * 7);
        settings.SetFloat(key + "/ratio", float(i) / 8.f);
        settings.Save();
        if (!settings.Healthy()) return 3;
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}
