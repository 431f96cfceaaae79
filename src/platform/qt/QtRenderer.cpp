#include "platform/qt/QtRenderer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"

namespace nolvi {

namespace {
QColor ToQColor(const Color& c, float alpha) {
    QColor q;
    q.setRgbF(Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a * alpha));
    return q;
}

QRectF ToQRect(const Rect& r) {
    return QRectF(r.x, r.y, r.w, r.h);
}

bool Visible(const Graphic& g) {
    return g.Enabled() && !g.IsDestroyed();
}
}  // namespace

QtRenderer::QtRenderer(Engine& engine) : engine_(engine), font_(QStringLiteral("DejaVu Sans")) {
    font_.setStyleHint(QFont::SansSerif);
}

QtRenderer::~QtRenderer() = default;

QTransform QtRenderer::CanvasToOutput(QSize target) {
    const double s = std::min(double(target.width()) / kCanvasSize.width(),
                              double(target.height()) / kCanvasSize.height());
    const double dx = (target.width() - kCanvasSize.width() * s) / 2;
    const double dy = (target.height() - kCanvasSize.height() * s) / 2;
    return QTransform(s, 0, 0, s, dx, dy);
}

QPointF QtRenderer::ToCanvas(QPointF outputPoint, QSize target) {
    return CanvasToOutput(target).inverted().map(outputPoint);
}

QRectF QtRenderer::ToOutput(const Rect& canvasRect, QSize target) {
    return CanvasToOutput(target).mapRect(ToQRect(canvasRect));
}

const QImage& QtRenderer::Render(QSize size) {
    if (size.isEmpty()) size = kCanvasSize;
    lastSize_ = size;
    if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
    QPainter p(&image_);
    Paint(p, size);
    return image_;
}

bool QtRenderer::SavePng(const std::string& path) {
    Render(lastSize_);
    if (!image_.save(QString::fromStdString(path), "PNG")) {
        Log::Error("Renderer: cannot write " + path);
        return false;
    }
    return true;
}

void QtRenderer::Paint(QPainter& p, QSize target) {
    PruneTextures();
    p.save();
    p.fillRect(QRect(QPoint(0, 0), target), letterbox);
    p.setTransform(CanvasToOutput(target));
    const QRectF canvas(0, 0, kCanvasSize.width(), kCanvasSize.height());
    p.fillRect(canvas, background);
    p.setClipRect(canvas);
    PaintNode(p, engine_.Root());
    p.restore();
}

void QtRenderer::PaintNode(QPainter& p, const Node& node) {
    if (!node.ActiveInHierarchy() || node.IsDestroyed()) return;
    bool haveGeometry = false;
    QRectF rect;
    float alpha = 1;
    auto geometry = [&] {
        if (haveGeometry) return;
        haveGeometry = true;
        rect = ToQRect(node.WorldRect());
        alpha = CanvasGroup::AlphaAt(node);
    };
    bool masked = false;
    for (const auto& c : node.Components()) {
        auto* mask = dynamic_cast<const RectMask*>(c.get());
        if (!mask || !mask->Enabled() || mask->IsDestroyed()) continue;
        // The node and everything below it are cut to its rectangle.
        geometry();
        masked = true;
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
        break;
    }
    for (const auto& c : node.Components()) {
        auto* g = dynamic_cast<const Graphic*>(c.get());
        if (!g || !Visible(*g)) continue;
        geometry();
        if (alpha <= 0) continue;
        if (auto* image = dynamic_cast<const Image*>(g))
            PaintImage(p, *image, rect, alpha);
        else if (auto* text = dynamic_cast<const Text*>(g))
            PaintText(p, *text, rect, alpha);
        else if (auto* line = dynamic_cast<const LineRenderer*>(g))
            PaintLine(p, *line, rect, alpha);
        else if (auto* raw = dynamic_cast<const RawImage*>(g))
            PaintRawImage(p, *raw, rect, alpha);
        else if (auto* profile = dynamic_cast<const FilledProfile*>(g))
            PaintProfile(p, *profile, rect, alpha);
    }
    for (const auto& child : node.Children()) PaintNode(p, *child);
    if (masked) p.restore();
}

void QtRenderer::PaintImage(QPainter& p, const Image& image, const QRectF& full, float alpha) {
    QRectF rect = full;
    // Bars fill from the left.
    if (image.fillAmount < 1) rect.setWidth(full.width() * Clamp01(image.fillAmount));
    if (rect.isEmpty()) return;
    const QColor color = ToQColor(image.color, alpha);
    if (color.alpha() == 0) return;
    if (image.texture) {
        PaintTexture(p, image.texture, rect, float(color.alphaF()), image.preserveAspect);
    } else if (!image.ShownSprite().empty()) {
        PaintSwatch(p, rect, color, image.ShownSprite());
    } else {
        p.fillRect(rect, color);
    }
}

void QtRenderer::PaintRawImage(QPainter& p, const RawImage& image, const QRectF& rect,
                               float alpha) {
    const QColor color = ToQColor(image.color, alpha);
    if (color.alpha() == 0 || rect.isEmpty()) return;
    if (image.texture)
        PaintTexture(p, image.texture, rect, float(color.alphaF()), false);
    else
        p.fillRect(rect, color);
}

void QtRenderer::PaintTexture(QPainter& p, const TexturePtr& texture, const QRectF& rect,
                              float opacity, bool preserveAspect) {
    const QImage* img = DecodedImage(texture);
    if (!img) {
        PaintSwatch(p, rect, QColor(90, 40, 40, int(255 * opacity)), "?");
        return;
    }
    QRectF target = rect;
    if (preserveAspect && img->width() > 0 && img->height() > 0) {
        const double s = std::min(rect.width() / img->width(), rect.height() / img->height());
        const QSizeF fit(img->width() * s, img->height() * s);
        target = QRectF(rect.center() - QPointF(fit.width() / 2, fit.height() / 2), fit);
    }
    p.save();
    p.setOpacity(opacity);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, *img);
    p.restore();
}

void QtRenderer::PaintSwatch(QPainter& p, const QRectF& rect, const QColor& color,
                             const std::string& label) {
    p.fillRect(rect, color);
    if (rect.width() < 24 || rect.height() < 16 || label.empty()) return;
    // The label in black or white, whichever stands out on the swatch.
    const bool light = color.lightnessF() > 0.55;
    QColor ink = light ? QColor(0, 0, 0) : QColor(255, 255, 255);
    ink.setAlphaF(std::min(1.0, color.alphaF() + 0.3) * 0.75);
    font_.setBold(false);
    font_.setPixelSize(std::max(8, int(std::min(rect.height() * 0.35, 26.0))));
    p.setFont(font_);
    p.setPen(ink);
    const QString text = p.fontMetrics().elidedText(QString::fromStdString(label), Qt::ElideRight,
                                                    int(rect.width() - 6));
    p.drawText(rect.adjusted(3, 0, -3, 0), Qt::AlignCenter, text);
}

void QtRenderer::PaintText(QPainter& p, const Text& text, const QRectF& rect, float alpha) {
    if (text.text.empty() || rect.isEmpty()) return;
    const QColor color = ToQColor(text.color, alpha);
    if (color.alpha() == 0) return;
    font_.setBold(text.bold);
    font_.setPixelSize(std::max(1, int(std::lround(text.fontSize))));
    p.setFont(font_);
    p.setPen(color);
    int flags = Qt::AlignVCenter | Qt::TextWordWrap;
    switch (text.alignment) {
        case TextAlign::Left:
            flags |= Qt::AlignLeft;
            break;
        case TextAlign::Center:
            flags |= Qt::AlignHCenter;
            break;
        case TextAlign::Right:
            flags |= Qt::AlignRight;
            break;
    }
    p.drawText(rect, flags, QString::fromStdString(text.text));
}

void QtRenderer::PaintLine(QPainter& p, const LineRenderer& line, const QRectF& rect, float alpha) {
    if (line.points.size() < 2 || line.width <= 0) return;
    QPolygonF points;
    points.reserve(qsizetype(line.points.size()));
    for (const Vec2& v : line.points) {
        const QPointF local =
            line.fractional ? QPointF(v.x * rect.width(), v.y * rect.height()) : QPointF(v.x, v.y);
        points << rect.topLeft() + local;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ToQColor(line.color, alpha), line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (line.colors.empty()) {
        p.setPen(pen);
        p.drawPolyline(points);
    } else {
        // Each segment in its start point's colour; points without a colour take the line's.
        for (qsizetype i = 0; i + 1 < points.size(); ++i) {
            const std::size_t k = std::size_t(i);
            pen.setColor(ToQColor(k < line.colors.size() ? line.colors[k] : line.color, alpha));
            p.setPen(pen);
            p.drawLine(points[i], points[i + 1]);
        }
    }
    p.restore();
}

void QtRenderer::PaintProfile(QPainter& p, const FilledProfile& profile, const QRectF& rect,
                              float alpha) {
    const auto& h = profile.heights;
    if (h.empty() || rect.isEmpty()) return;
    QPolygonF top;
    top.reserve(qsizetype(h.size()) + 1);
    const double step = h.size() > 1 ? rect.width() / double(h.size() - 1) : rect.width();
    for (std::size_t i = 0; i < h.size(); ++i)
        top << QPointF(rect.left() + step * double(i),
                       rect.bottom() - Clamp01(h[i]) * rect.height());
    if (h.size() == 1) top << QPointF(rect.right(), top.front().y());
    QPolygonF fill = top;
    fill << rect.bottomRight() << rect.bottomLeft();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(profile.fillColor, alpha * profile.color.a));
    p.drawPolygon(fill);
    if (profile.lineWidth > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ToQColor(profile.lineColor, alpha * profile.color.a), profile.lineWidth,
                      Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(top);
    }
    p.restore();
}

const QImage* QtRenderer::DecodedImage(const TexturePtr& texture) {
    auto it = textures_.find(texture.get());
    // The same address may belong to a new texture once the old one is gone.
    if (it != textures_.end() && it->second.owner.lock() == texture)
        return it->second.image.isNull() ? nullptr : &it->second.image;
    const QByteArray bytes(texture->encoded.data(), qsizetype(texture->encoded.size()));
    QImage img = QImage::fromData(bytes);
    if (img.isNull())
        Log::Warning("Renderer: a texture of " + std::to_string(bytes.size()) +
                     " bytes did not decode");
    else
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto& entry = textures_[texture.get()];
    entry.owner = texture;
    entry.image = std::move(img);
    return entry.image.isNull() ? nullptr : &entry.image;
}

void QtRenderer::PruneTextures() {
    std::erase_if(textures_, [](const auto& kv) { return kv.second.owner.expired(); });
}

}  // namespace nolvi
