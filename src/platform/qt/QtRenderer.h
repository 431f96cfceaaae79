#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
// canvas groups above it; a RectMask cuts its subtree to its rectangle. Sprites are glyphs, found
// through GlyphFor: icons from the Material Icons font tinted by the image's colour, flags as
// colour emoji; a sprite without a glyph draws nothing (logged once per name). Textures are decoded
// (raw ones copied) once and kept while they live; a point-filtered one scales without smoothing.
// Render paints only when the scene's draw digest or the output changed.
class QtRenderer {
public:
    static constexpr QSize kCanvasSize{1080, 1920};

    // What a sprite is drawn as: an icon font ligature ("menu", "directions_bike") or the flag of
    // a two-letter country code ("fr").
    struct SpriteGlyph {
        enum class Kind { Icon, Flag };
        Kind kind;
        std::string glyph;
        friend bool operator==(const SpriteGlyph&, const SpriteGlyph&) = default;
    };
    // The one table from sprite names to glyphs; nothing for a name without one.
    static std::optional<SpriteGlyph> GlyphFor(std::string_view sprite);
    // The icon sprite names the table knows.
    static std::vector<std::string_view> IconSprites();
    // The prefix of flag sprite names, followed by the country code in lower case.
    static constexpr std::string_view kFlagPrefix = "FlagIcons/flag_";
    // Whether the sprite is drawn: the table has it and its font shapes it as one glyph.
    bool DrawsSprite(const std::string& sprite);
    // Where the text's lines land when painted in rect (canvas units), by the font, wrapping and
    // alignment the renderer paints it with; a text fits its node when this lies inside rect.
    QRectF TextBounds(const Text& text, const QRectF& rect);

    explicit QtRenderer(Engine& engine);
    ~QtRenderer();
    QtRenderer(const QtRenderer&) = delete;
    QtRenderer& operator=(const QtRenderer&) = delete;

    // The scene into the renderer's image at the given size; painted again only when the scene
    // or the size changed since the image was painted.
    const QImage& Render(QSize size = kCanvasSize);
    // Paints the scene onto any painter (a window) whose device has the given size.
    void Paint(QPainter& painter, QSize target);
    // Changes whenever a paint would differ: the scene's draw digest and the renderer's colours.
    std::uint64_t Digest() const;
    // How often the scene was painted (into the image or onto a window).
    std::int64_t Paints() const { return paints_; }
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
    void PaintMissing(QPainter& p, const QRectF& rect, float opacity);
    void PaintGlyph(QPainter& p, const std::string& sprite, const QRectF& rect,
                    const QColor& color);
    void PaintText(QPainter& p, const Text& text, const QRectF& rect, float alpha);
    // The font, flags and shown string of a text (elided when it keeps to one line).
    struct TextLayout {
        int flags = 0;
        QString shown;
    };
    TextLayout LayOutText(const Text& text, const QRectF& rect);
    void PaintLine(QPainter& p, const LineRenderer& line, const QRectF& rect, float alpha);
    void PaintProfile(QPainter& p, const FilledProfile& profile, const QRectF& rect, float alpha);
    const QImage* DecodedImage(const TexturePtr& texture);
    void PruneTextures();

    // A sprite's glyph, shaped once: usable when its font turns it into exactly one glyph.
    struct Shaped {
        bool usable = false;
        QFont font;
        QString text;
        QSizeF box;  // advance and line height at kGlyphReferenceSize pixels
        bool tinted = false;
    };
    static constexpr int kGlyphReferenceSize = 100;
    const Shaped& ShapedGlyph(const std::string& sprite);

    Engine& engine_;
    QImage image_;
    QSize lastSize_ = kCanvasSize;
    std::optional<std::uint64_t> imageDigest_;  // the digest the image was painted at
    std::int64_t paints_ = 0;
    QFont font_;
    std::unordered_map<const Texture*, Decoded> textures_;
    std::unordered_map<std::string, Shaped> glyphs_;
};

}  // namespace nolvi
