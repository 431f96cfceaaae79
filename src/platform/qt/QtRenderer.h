#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/Math.h"
#include "platform/ui/Texture.h"

class QPainter;

namespace nolvi {

class Engine;
class FilledProfile;
class Image;
class LineRenderer;
class Node;
class RawImage;
class Text;

// Paints the engine's scene tree with QPainter. The 1080 x 1920 canvas is scaled uniformly to
// fit the output and centred on it. Only nodes active in the hierarchy are drawn, parents before
// children and later siblings over earlier ones; each drawing's alpha is multiplied by the
// canvas groups above it; a RectMask cuts its subtree to its rectangle. Sprites have no pictures on
// the desktop: a sprite is a swatch of its colour labelled with its name. Textures are decoded once
// and kept while they live.
class QtRenderer {
public:
    static constexpr QSize kCanvasSize{1080, 1920};

    explicit QtRenderer(Engine& engine);
    ~QtRenderer();
    QtRenderer(const QtRenderer&) = delete;
    QtRenderer& operator=(const QtRenderer&) = delete;

    // Paints the scene into the renderer's image at the given size and returns it.
    const QImage& Render(QSize size = kCanvasSize);
    // Paints the scene onto any painter (a window) whose device has the given size.
    void Paint(QPainter& painter, QSize target);
    // The image of the last Render (null before the first).
    const QImage& Current() const { return image_; }
    // Renders the current screen (at the last size, else the canvas size) and writes a PNG.
    bool SavePng(const std::string& path);

    // The canvas-to-output mapping for an output of the given size.
    static QTransform CanvasToOutput(QSize target);
    static QPointF ToCanvas(QPointF outputPoint, QSize target);
    static QRectF ToOutput(const Rect& canvasRect, QSize target);

    QColor background{24, 24, 28};  // the canvas behind every node
    QColor letterbox{0, 0, 0};      // the output outside the canvas

    std::size_t CachedTextures() const { return textures_.size(); }

private:
    struct Decoded {
        std::weak_ptr<const Texture> owner;
        QImage image;  // null when the bytes did not decode
    };
    void PaintNode(QPainter& p, const Node& node);
    void PaintImage(QPainter& p, const Image& image, const QRectF& rect, float alpha);
    void PaintRawImage(QPainter& p, const RawImage& image, const QRectF& rect, float alpha);
    void PaintTexture(QPainter& p, const TexturePtr& texture, const QRectF& rect, float opacity,
                      bool preserveAspect);
    void PaintSwatch(QPainter& p, const QRectF& rect, const QColor& color,
                     const std::string& label);
    void PaintText(QPainter& p, const Text& text, const QRectF& rect, float alpha);
    void PaintLine(QPainter& p, const LineRenderer& line, const QRectF& rect, float alpha);
    void PaintProfile(QPainter& p, const FilledProfile& profile, const QRectF& rect, float alpha);
    const QImage* DecodedImage(const TexturePtr& texture);
    void PruneTextures();

    Engine& engine_;
    QImage image_;
    QSize lastSize_ = kCanvasSize;
    QFont font_;
    std::unordered_map<const Texture*, Decoded> textures_;
};

}  // namespace nolvi
