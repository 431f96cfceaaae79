/*
 * Keeps one fixed list of picture descriptions and turns any entry into bytes on request. The list
 * is built on first use by the small helpers at the top, which fill in path, kind, seed and answer
 * behaviour. Drawing uses nothing but the entry's kind and seed, so the same entry gives the same
 * pixels each time. The delay is just carried in the entry here; nothing in the drawing waits.
 */
#include "sim/Pictures.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QSize>

#include <cmath>

namespace nolvi::sim {

namespace {

Picture banner(const char* path, quint32 seed, int delayMs = 0, bool broken = false) {
    return Picture{QString::fromLatin1(path), Picture::Banner, seed, delayMs, broken};
}
Picture icon(const QString& path, quint32 seed, int delayMs = 0) {
    return Picture{path, Picture::Icon, seed, delayMs, false};
}
Picture avatar(const QString& path, quint32 seed) {
    return Picture{path, Picture::Avatar, seed, 0, false};
}

// Steps the hue by 47 degrees per seed, wrapping at 360: seed 9 gives 423 % 360 = 63. As 47 and
// 360 share no factor, seeds less than 360 apart differ in hue, so keep the seeds in the list
// unique.
QColor hueColour(quint32 seed, int offset, int saturation, int value) {
    return QColor::fromHsv(static_cast<int>((seed * 47u + static_cast<quint32>(offset)) % 360u),
                           saturation, value);
}

}  // namespace

const QList<Picture>& Pictures::all() {
    // The lambda runs once, on the first call; later calls return a reference to the same list.
    static const QList<Picture> pictures = [] {
        QList<Picture> list{
            banner("img/banners/harbour-loop.png", 1),
            banner("img/banners/col-du-vent.png", 2),
            banner("img/banners/quarry-sprint.png", 3),
            banner("img/banners/events/harbour-crit.png", 4),
            banner("img/banners/events/wind-group.png", 5),
            banner("img/banners/events/summit-challenge.png", 6),
            banner("img/banners/events/tt.png", 7),
            banner("img/banners/events/eli.png", 8),
            banner(kSlowBanner, 9, kSlowMs),
            banner(kStalledBanner, 10, -1),
            banner(kBrokenBanner, 11, 0, true),
            banner(kSharedNameA, 12),
            banner(kSharedNameB, 13),
            banner("img/banners/workouts/library.png", 14),
            banner("img/banners/orvane/lighthouse.png", 15),
            banner("img/banners/orvane/salt-flats.png", 16),
            banner("img/banners/orvane/fjord.png", 17),
            banner(kPartnerBanner, 18),
            banner(kOnboardingBanner[0], 19),
            banner(kOnboardingBanner[1], 31),
            banner(kOnboardingBanner[2], 32),
            banner(kHomeBanner, 33),
        };
        // The banners of the roads of set shapes (one of them has none).
        quint32 seed = 50;
        // These seven roads take seeds 50 to 56, clear of the avatars' 41 to 48.
        for (const char* road :
             {"shape-flat-40", "shape-loop-101", "shape-rolling-120", "shape-cross-149",
              "shape-hill-150", "shape-starts-250", "shape-alpine-10000"}) {
            list.append(Picture{QStringLiteral("img/banners/shapes/%1.png").arg(road),
                                Picture::Banner, seed++, 0, false});
        }
        // Seeds 21 to 26; the slow icon below takes 30.
        for (int i = 1; i <= 6; ++i)
            list.append(icon(QStringLiteral("img/icons/workout-%1.png").arg(i), 20 + i));
        list.append(icon(QString::fromLatin1(kSlowIcon), 30, kSlowMs));
        for (int i = 1; i <= 8; ++i)
            list.append(avatar(QStringLiteral("img/avatars/rider-%1.png").arg(i), 40 + i));
        return list;
    }();
    return pictures;
}

QSize Pictures::size(Picture::Kind kind) {
    switch (kind) {
        case Picture::Banner:
            return {320, 160};
        case Picture::Icon:
            return {96, 96};
        case Picture::Avatar:
            return {128, 128};
    }
    // Reached by a value outside the enum; the result is still a non-empty size, which the drawing
    // relies on.
    return {64, 64};
}

QByteArray Pictures::render(const Picture& picture) {
    // Leaves before any drawing, so the kind and seed of a broken picture have no effect on its
    // body.
    if (picture.broken) return QByteArrayLiteral("<html><body>Picture moved</body></html>\n");
    const QSize sz = size(picture.kind);
    // The new image's pixels are uninitialised; the loops below write each one.
    QImage image(sz, QImage::Format_RGB32);
    const QColor top = hueColour(picture.seed, 0, 140, 230);
    const QColor bottom = hueColour(picture.seed, 120, 200, 120);
    const QColor shape = hueColour(picture.seed, 200, 220, 200);
    const int w = sz.width();
    const int h = sz.height();
    for (int y = 0; y < h; ++y) {
        // Format_RGB32 holds one 32-bit QRgb per pixel, which is what makes this cast valid.
        // Another format would need different access.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Runs from 0 in the top row to exactly 1 in the bottom row, blending the two sky colours.
        // The sizes above keep h - 1 from being zero.
        const double t = static_cast<double>(y) / (h - 1);
        const QRgb sky = qRgb(static_cast<int>(top.red() * (1 - t) + bottom.red() * t),
                              static_cast<int>(top.green() * (1 - t) + bottom.green() * t),
                              static_cast<int>(top.blue() * (1 - t) + bottom.blue() * t));
        for (int x = 0; x < w; ++x) {
            bool inShape = false;
            const double fx = static_cast<double>(x) / w;
            const double fy = static_cast<double>(y) / h;
            switch (picture.kind) {
                case Picture::Banner: {
                    // A ridge line, its peaks set by the seed.
                    const double ridge =
                        0.55 + 0.18 * std::sin(fx * (5 + picture.seed % 4) + picture.seed) +
                        0.07 * std::sin(fx * 23 + picture.seed * 0.7);
                    // y grows downwards, so a larger fy lies below the ridge and is filled. The
                    // two waves keep the ridge between 0.30 and 0.80 of the height.
                    inShape = fy > ridge;
                    break;
                }
                case Picture::Icon: {
                    const double dx = fx - 0.5, dy = fy - 0.5;
                    // A centred disc: the radius is the root of 0.12, about 0.35 of the width, or
                    // 33 of 96 pixels.
                    inShape = dx * dx + dy * dy < 0.12;
                    break;
                }
                case Picture::Avatar: {
                    const double dx = fx - 0.5, hy = fy - 0.36, by = fy - 1.0;
                    // A head of radius 0.2 centred at 0.36 of the height, and shoulders of radius
                    // 0.4 centred on the bottom edge, so just their upper half shows.
                    inShape = dx * dx + hy * hy < 0.04 || dx * dx + by * by < 0.16;
                    break;
                }
            }
            line[x] = inShape ? shape.rgb() : sky;
        }
    }
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first so that it outlives the
    // buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace nolvi::sim
