#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace nolvi::sim {

// The pictures the simulator serves under img/: banners, icons and avatars drawn on request
// (QImage to PNG), each its own colours so a client that shows the wrong one is seen to.
struct Picture {
    enum Kind { Banner, Icon, Avatar };
    QString path;  // route path, "img/..."
    Kind kind = Banner;
    quint32 seed = 0;     // colours and shapes
    int delayMs = 0;      // answer this much later; -1: never answer
    bool broken = false;  // an image content type over bytes that are no picture
};

class Pictures {
public:
    // Addresses the fixtures and tests name: a slow banner (2 s), a stalled one, a body that is
    // no picture, and two different pictures whose paths share the last segment.
    static constexpr const char* kSlowBanner = "img/banners/slow/harbour-dusk.png";
    static constexpr const char* kSlowIcon = "img/icons/slow/tempo.png";
    static constexpr const char* kStalledBanner = "img/banners/stalled/night-crit.png";
    static constexpr const char* kBrokenBanner = "img/banners/broken/quarry.png";
    static constexpr const char* kSharedNameA = "img/banners/spring/cover.png";
    static constexpr const char* kSharedNameB = "img/banners/autumn/cover.png";
    static constexpr int kSlowMs = 2000;
    // The home banner a partner account's login names.
    static constexpr const char* kPartnerBanner = "img/banners/partner/home.png";
    // The dashboard's onboarding banners and its default banner, which the demo names.
    static constexpr const char* kOnboardingBanner[3] = {"img/banners/home/onboarding-1.png",
                                                         "img/banners/home/onboarding-2.png",
                                                         "img/banners/home/onboarding-3.png"};
    static constexpr const char* kHomeBanner = "img/banners/home/news.png";

    static const QList<Picture>& all();
    // PNG bytes of the picture (for a broken one: its text body).
    static QByteArray render(const Picture& picture);
    static QSize size(Picture::Kind kind);
};

}  // namespace nolvi::sim
