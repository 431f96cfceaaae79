#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <string>

namespace nolvi::testing {

// A banner picture as a web server sends it: a sky over a hill, PNG-encoded.
inline std::string BannerPng(const QColor& sky, const QColor& hill = QColor(60, 110, 60)) {
    QImage image(320, 160, QImage::Format_RGB32);
    image.fill(sky);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(hill);
    p.drawEllipse(QRectF(-40, 90, 400, 160));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace nolvi::testing
