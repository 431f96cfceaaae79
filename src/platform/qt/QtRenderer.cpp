/*
 * Paints the engine's node tree into a cached image or onto a given painter. Render returns the
 * last picture while its size and digest still match; otherwise Paint fills the bars, maps canvas
 * units to the target and walks the tree depth first, each node before its children. Each graphic
 * goes to the painter of its kind. Decoded textures and shaped glyphs are kept in caches filled on
 * first use, and Paint drops the textures that are gone before it draws. font_ is shared as well:
 * LayOutText sets it up, and its callers use it before the next layout.
 */
#include "platform/qt/QtRenderer.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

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
// The inherited alpha is multiplied in before the clamp: a colour alpha of 0.5 under a group alpha
// of 0.5 gives 0.25.
QColor ToQColor(const Color& c, float alpha) {
    QColor q;
    q.setRgbF(Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a * alpha));
    return q;
}

QRectF ToQRect(const Rect& r) {
    return QRectF(r.x, r.y, r.w, r.h);
}

// A destroyed component may still be listed on its node, so being enabled is not enough.
bool Visible(const Graphic& g) {
    return g.Enabled() && !g.IsDestroyed();
}

// Icon sprites by the names scene code gives them, and the Material Icons ligature each is drawn
// as. The names are the ligatures' own unless the app knows the picture by another name.
struct IconEntry {
    std::string_view sprite;
    // The text drawn in the icon font, which shapes it into one glyph; ShapedGlyph checks that it
    // does.
    std::string_view ligature;
};
// Searched from the top, so the first entry of a name wins. A name that is neither here nor a flag
// has no glyph and is not drawn.
constexpr IconEntry kIcons[] = {
    // The shell: menu, navigation, popups.
    {"menu", "menu"},
    {"arrow_back", "arrow_back"},
    {"arrow_forward", "arrow_forward"},
    {"close", "close"},
    {"check", "check"},
    {"add", "add"},
    {"remove", "remove"},
    {"edit", "edit"},
    {"delete", "delete"},
    {"search", "search"},
    {"refresh", "refresh"},
    {"autorenew", "autorenew"},
    {"more_vert", "more_vert"},
    {"expand_more", "expand_more"},
    {"expand_less", "expand_less"},
    {"chevron_left", "chevron_left"},
    {"chevron_right", "chevron_right"},
    {"info", "info"},
    {"warning", "warning"},
    {"error", "error"},
    {"help", "help"},
    {"settings", "settings"},
    {"home", "home"},
    {"person", "person"},
    {"group", "group"},
    {"logout", "logout"},
    {"login", "login"},
    {"lock", "lock"},
    {"visibility", "visibility"},
    {"visibility_off", "visibility_off"},
    {"mail", "mail"},
    {"language", "language"},
    {"notifications", "notifications"},
    {"share", "share"},
    {"content_copy", "content_copy"},
    {"star", "star"},
    {"event", "event"},
    {"calendar_today", "calendar_today"},
    {"access_time", "access_time"},
    {"chat", "chat"},
    {"send", "send"},
    {"open_in_new", "open_in_new"},
    {"link", "link"},
    {"link_off", "link_off"},
    {"cloud_off", "cloud_off"},
    {"wifi", "wifi"},
    {"wifi_off", "wifi_off"},
    // Riding: sensors, the screen link, rides.
    {"directions_bike", "directions_bike"},
    {"bluetooth", "bluetooth"},
    {"bluetooth_searching", "bluetooth_searching"},
    {"bluetooth_disabled", "bluetooth_disabled"},
    {"favorite", "favorite"},
    {"bolt", "bolt"},
    {"speed", "speed"},
    {"timer", "timer"},
    {"tv", "tv"},
    {"cast", "cast"},
    {"map", "map"},
    {"terrain", "terrain"},
    {"emoji_events", "emoji_events"},
    {"fitness_center", "fitness_center"},
    {"straighten", "straighten"},
    {"trending_up", "trending_up"},
    {"play_arrow", "play_arrow"},
    {"pause", "pause"},
    {"stop", "stop"},
    {"lens", "lens"},  // a filled circle: the handle of a slider
};

// Compares plain ASCII, free of the locale, and so keeps the c - 'a' in ShapedGlyph within 0 to
// 25.
bool IsLowerLetter(char c) {
    return c >= 'a' && c <= 'z';
}
}  // namespace

// The icon table is asked first, so an entry there would win over a flag of the same name. After
// the prefix, "de" gives a Flag holding "de", while "DE" gives nothing, as capitals are not
// folded.
std::optional<QtRenderer::SpriteGlyph> QtRenderer::GlyphFor(std::string_view sprite) {
    for (const IconEntry& e : kIcons)
        if (e.sprite == sprite)
            return SpriteGlyph{SpriteGlyph::Kind::Icon, std::string(e.ligature)};
    // Flags have the emoji of their code's regional letters; a three-letter code has none.
    if (sprite.starts_with(kFlagPrefix)) {
        const std::string_view code = sprite.substr(kFlagPrefix.size());
        if (code.size() == 2 && IsLowerLetter(code[0]) && IsLowerLetter(code[1]))
            return SpriteGlyph{SpriteGlyph::Kind::Flag, std::string(code)};
    }
    return std::nullopt;
}

// The views point at string literals, so they stay valid without a renderer. Flags are not listed.
std::vector<std::string_view> QtRenderer::IconSprites() {
    std::vector<std::string_view> names;
    for (const IconEntry& e : kIcons) names.push_back(e.sprite);
    return names;
}

QtRenderer::QtRenderer(Engine& engine) : engine_(engine), font_(QStringLiteral("DejaVu Sans")) {
    // Guides Qt to another sans-serif family where DejaVu Sans is not installed.
    font_.setStyleHint(QFont::SansSerif);
}

QtRenderer::~QtRenderer() = default;

// The smaller of the two scales lets the whole canvas fit, and the space left over is split evenly
// between two sides. Were the canvas 100 x 200 and the target 300 x 400, s would be min(3, 2) = 2,
// dx = (300 - 200) / 2 = 50 and dy = 0.
QTransform QtRenderer::CanvasToOutput(QSize target) {
    const double s = std::min(double(target.width()) / kCanvasSize.width(),
                              double(target.height()) / kCanvasSize.height());
    const double dx = (target.width() - kCanvasSize.width() * s) / 2;
    const double dy = (target.height() - kCanvasSize.height() * s) / 2;
    return QTransform(s, 0, 0, s, dx, dy);
}

// Needs a target that is not empty, as a scale of 0 has no inverse. The result is not clamped: a
// point on a bar comes out beyond the canvas, for example with a negative x.
QPointF QtRenderer::ToCanvas(QPointF outputPoint, QSize target) {
    return CanvasToOutput(target).inverted().map(outputPoint);
}

QRectF QtRenderer::ToOutput(const Rect& canvasRect, QSize target) {
    return CanvasToOutput(target).mapRect(ToQRect(canvasRect));
}

// The two fill colours change the picture but are not handed to the engine's digest, so they are
// mixed in here. Multiplying by an odd number maps 64-bit values one to one, so a change of either
// colour alone is sure to change the result.
std::uint64_t QtRenderer::Digest() const {
    const std::uint64_t colours = std::uint64_t(background.rgba()) << 32 | letterbox.rgba();
    return engine_.DrawDigest() ^ (colours * 0x9E3779B97F4A7C15ull);
}

// Repaints only when the size or the digest differs from the last picture. The reference is to
// image_, which a later call may paint over, so copy the image to keep it. An empty size means the
// canvas's own.
const QImage& QtRenderer::Render(QSize size) {
    if (size.isEmpty()) size = kCanvasSize;
    lastSize_ = size;
    const std::uint64_t digest = Digest();
    if (image_.size() == size && imageDigest_ == digest) return image_;
    // A new QImage starts with undefined pixels; the first fill in Paint covers them all, so it
    // needs no clearing.
    if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
    QPainter p(&image_);
    Paint(p, size);
    imageDigest_ = digest;
    return image_;
}

// Uses the size of the last Render, and through the same check writes an unchanged scene without
// painting it again. False means that the file could not be written; the error is logged.
bool QtRenderer::SavePng(const std::string& path) {
    Render(lastSize_);
    if (!image_.save(QString::fromStdString(path), "PNG")) {
        Log::Error("Renderer: cannot write " + path);
        return false;
    }
    return true;
}

// Expects a painter without a transform or clip of its own: both are replaced here, not extended,
// and come back with the final restore.
void QtRenderer::Paint(QPainter& p, QSize target) {
    ++paints_;
    PruneTextures();
    p.save();
    p.fillRect(QRect(QPoint(0, 0), target), letterbox);
    p.setTransform(CanvasToOutput(target));
    const QRectF canvas(0, 0, kCanvasSize.width(), kCanvasSize.height());
    p.fillRect(canvas, background);
    // Set after both fills, so the bars get their colour but no node can draw over them. Masks
    // further down narrow this clip.
    p.setClipRect(canvas);
    PaintNode(p, engine_.Root());
    p.restore();
}

// A node's own graphics come first, in component order, then its children, so children lie on top
// of it and later siblings on top of earlier ones. An inactive or destroyed node drops its whole
// subtree.
void QtRenderer::PaintNode(QPainter& p, const Node& node) {
    if (!node.ActiveInHierarchy() || node.IsDestroyed()) return;
    bool haveGeometry = false;
    QRectF rect;
    float alpha = 1;
    // Worked out at most once, and only when a mask or a visible graphic asks for it, so nodes
    // that merely group others skip the cost.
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
        // Intersecting keeps the cuts of masks higher up and of the canvas; replacing the clip
        // would let a nested mask show more than its parent allows.
        p.setClipRect(rect, Qt::IntersectClip);
        // One mask is enough, since another on this node would cut to the same rectangle, and it
        // leaves one save for the one restore at the end.
        break;
    }
    for (const auto& c : node.Components()) {
        auto* g = dynamic_cast<const Graphic*>(c.get());
        if (!g || !Visible(*g)) continue;
        geometry();
        // Skips this node's graphics only. The children are still visited and look up their own
        // alpha.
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

// Draws the first of these that applies: the texture, the sprite's glyph, a rounded rectangle, a
// plain one. `full` is the node's whole rectangle, `rect` the part that the fill has reached.
void QtRenderer::PaintImage(QPainter& p, const Image& image, const QRectF& full, float alpha) {
    QRectF rect = full;
    // Bars fill from the left.
    if (image.fillAmount < 1) rect.setWidth(full.width() * Clamp01(image.fillAmount));
    // A fill of 0 ends here; 0.25 of a bar 200 wide goes on with 50.
    if (rect.isEmpty()) return;
    const QColor color = ToQColor(image.color, alpha);
    if (color.alpha() == 0) return;
    // Mirrored about the rectangle's centre line: what follows paints in mirrored space.
    QTransform mirror;
    if (image.flipHorizontal) {
        // The centre of the whole rectangle, not of the filled part, so a flipped bar fills from
        // the right: in a bar from 20 to 100 the part from 20 to 40 lands on 80 to 100.
        const double cx = full.center().x();
        // The calls act on a point in reverse order: move the centre to 0, negate x, move back.
        // With cx = 60, an x of 20 becomes -40, then 40, then 100.
        mirror.translate(cx, 0);
        mirror.scale(-1, 1);
        mirror.translate(-cx, 0);
        p.save();
        // `true` combines the mirror with the present transform; replacing it would lose the
        // canvas's scale and offset.
        p.setTransform(mirror, true);
    }
    if (image.texture) {
        // Only the alpha of the image's colour is passed on; the texture is not tinted by the
        // rest.
        PaintTexture(p, image.texture, rect, float(color.alphaF()), image.preserveAspect);
    } else if (!image.ShownSprite().empty()) {
        // A bar that fills shows the part of the glyph it has reached.
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
        PaintGlyph(p, image.ShownSprite(), full, color);
        p.restore();
    } else if (image.cornerRadius > 0) {
        // Held to half the shorter side: a radius of 40 on a 100 x 30 bar becomes 15, which makes
        // its ends half circles.
        const double r =
            std::min<double>(image.cornerRadius, std::min(full.width(), full.height()) / 2);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // A bar that fills keeps the rounded ends of its full length.
        if (rect != full) p.setClipRect(rect, Qt::IntersectClip);
        p.drawRoundedRect(full, r, r);
        p.restore();
    } else {
        p.fillRect(rect, color);
    }
    // The early returns lie before the matching save, so the pair stays balanced.
    if (image.flipHorizontal) p.restore();
}

// A texture is stretched over the whole rectangle whatever its proportions; without one the colour
// fills it.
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
        PaintMissing(p, rect, opacity);
        return;
    }
    QRectF target = rect;
    if (preserveAspect && img->width() > 0 && img->height() > 0) {
        // The smaller scale shows the whole picture: 200 x 100 in a 100 x 100 rectangle gives s =
        // min(0.5, 1) = 0.5, so 100 x 50, centred with 25 free above and below.
        const double s = std::min(rect.width() / img->width(), rect.height() / img->height());
        const QSizeF fit(img->width() * s, img->height() * s);
        target = QRectF(rect.center() - QPointF(fit.width() / 2, fit.height() / 2), fit);
    }
    p.save();
    // The node's alpha is already part of this argument; it does not travel in the painter's
    // opacity.
    p.setOpacity(opacity);
    p.setRenderHint(QPainter::SmoothPixmapTransform,
                    texture->filterMode == Texture::Filter::Bilinear);
    p.drawImage(target, *img);
    p.restore();
}

void QtRenderer::PaintMissing(QPainter& p, const QRectF& rect, float opacity) {
    // A picture that did not decode keeps its place, as a dim panel.
    p.fillRect(rect, QColor(90, 40, 40, int(255 * Clamp01(opacity))));
}

const QtRenderer::Shaped& QtRenderer::ShapedGlyph(const std::string& sprite) {
    if (auto it = glyphs_.find(sprite); it != glyphs_.end()) return it->second;
    // The entry is made before anything can fail, so a sprite that cannot be drawn is remembered
    // too and logs its warning once, not on each paint.
    Shaped& shaped = glyphs_[sprite];
    const auto glyph = GlyphFor(sprite);
    if (!glyph) {
        Log::Warning("Renderer: no glyph for the sprite \"" + sprite + "\"; it is not drawn");
        return shaped;
    }
    QString family;
    if (glyph->kind == SpriteGlyph::Kind::Icon) {
        family = QStringLiteral("Material Icons");
        shaped.text = QString::fromStdString(glyph->glyph);
        shaped.tinted = true;
    } else {
        family = QStringLiteral("Noto Color Emoji");
        // The regional indicator letters: U+1F1E6 is "a".
        for (char c : glyph->glyph) {
            // "de" gives offsets 3 and 4, so U+1F1E9 and U+1F1EA, a pair that the emoji font joins
            // into one flag.
            const char32_t letter = char32_t(0x1F1E6 + (c - 'a'));
            // These code points lie beyond 16 bits and take two QChars each, hence the conversion
            // from UCS-4.
            shaped.text += QString::fromUcs4(&letter, 1);
        }
    }
    shaped.font = QFont(family);
    shaped.font.setPixelSize(kGlyphReferenceSize);
    // Usable only when that font itself turns the text into a single glyph: a missing font or a
    // name it lacks would otherwise come out as letters from a fallback font.
    QTextLayout layout(shaped.text, shaped.font);
    // The layout has to hold a line before it can give any glyph runs.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // The size tests come first because front() must not be called on an empty list. The family
    // test catches a fallback font that also happens to give a single glyph.
    shaped.usable = runs.size() == 1 && runs.front().glyphIndexes().size() == 1 &&
                    runs.front().rawFont().familyName() == family;
    if (!shaped.usable) {
        Log::Warning("Renderer: the font " + family.toStdString() + " has no glyph \"" +
                     glyph->glyph + "\" for the sprite \"" + sprite + "\"; it is not drawn");
        return shaped;
    }
    // Measured at kGlyphReferenceSize, the size PaintGlyph scales from; the two have to stay in
    // step.
    const QFontMetricsF metrics(shaped.font);
    shaped.box = QSizeF(metrics.horizontalAdvance(shaped.text), metrics.height());
    return shaped;
}

void QtRenderer::PaintGlyph(QPainter& p, const std::string& sprite, const QRectF& rect,
                            const QColor& color) {
    const Shaped& shaped = ShapedGlyph(sprite);
    if (!shaped.usable || shaped.box.isEmpty() || rect.isEmpty()) return;
    // As large as fits the rectangle, centred in it.
    const double scale =
        std::min(rect.width() / shaped.box.width(), rect.height() / shaped.box.height());
    QFont font = shaped.font;
    // With a box of 100 x 100 and a rectangle of 50 x 30 the scale is 0.3. The size is cut to a
    // whole number, not rounded up past the fit, and kept at 1 or more because QFont does not
    // accept 0.
    font.setPixelSize(std::max(1, int(kGlyphReferenceSize * scale)));
    p.save();
    p.setFont(font);
    if (shaped.tinted) {
        p.setPen(color);
    } else {
        // A colour glyph keeps its own colours; the image's alpha still fades it.
        p.setOpacity(p.opacity() * color.alphaF());
        p.setPen(Qt::black);
    }
    p.drawText(rect, Qt::AlignCenter, shaped.text);
    p.restore();
}

// Leaves font_ set for this text. PaintText and TextBounds both go through here and then read
// font_, so the measured bounds and the painted text follow the same font, flags and shortening.
QtRenderer::TextLayout QtRenderer::LayOutText(const Text& text, const QRectF& rect) {
    font_.setBold(text.bold);
    // QFont takes whole pixels above 0: 14.5 becomes 15, and anything that rounds below 1 becomes
    // 1.
    font_.setPixelSize(std::max(1, int(std::lround(text.fontSize))));
    TextLayout out;
    out.flags = Qt::AlignVCenter;
    switch (text.alignment) {
        case TextAlign::Left:
            out.flags |= Qt::AlignLeft;
            break;
        case TextAlign::Center:
            out.flags |= Qt::AlignHCenter;
            break;
        case TextAlign::Right:
            out.flags |= Qt::AlignRight;
            break;
    }
    out.shown = QString::fromStdString(text.text);
    if (text.wrap) {
        out.flags |= Qt::TextWordWrap;
    } else {
        out.flags |= Qt::TextSingleLine;
        // Measures with font_, so the weight and size must be set by now. Text wider than the
        // rectangle ends in an ellipsis; wrapped text is not shortened.
        out.shown = QFontMetricsF(font_).elidedText(out.shown, Qt::ElideRight, rect.width());
    }
    return out;
}

// Empty text gives a rectangle of no size at the centre, without touching font_.
QRectF QtRenderer::TextBounds(const Text& text, const QRectF& rect) {
    if (text.text.empty()) return QRectF(rect.center(), QSizeF(0, 0));
    const TextLayout layout = LayOutText(text, rect);
    return QFontMetricsF(font_).boundingRect(rect, layout.flags, layout.shown);
}

// Shapes a sprite that is not yet known, so asking can log the warning; the answer is kept for
// painting.
bool QtRenderer::DrawsSprite(const std::string& sprite) {
    return ShapedGlyph(sprite).usable;
}

void QtRenderer::PaintText(QPainter& p, const Text& text, const QRectF& rect, float alpha) {
    if (text.text.empty() || rect.isEmpty()) return;
    const QColor color = ToQColor(text.color, alpha);
    if (color.alpha() == 0) return;
    const TextLayout layout = LayOutText(text, rect);
    // Must follow LayOutText, which changes font_; the painter takes its own copy.
    p.setFont(font_);
    p.setPen(color);
    p.drawText(rect, layout.flags, layout.shown);
}

void QtRenderer::PaintLine(QPainter& p, const LineRenderer& line, const QRectF& rect, float alpha) {
    if (line.points.size() < 2 || line.width <= 0) return;
    const Vec2 size{float(rect.width()), float(rect.height())};
    QPolygonF points;
    points.reserve(qsizetype(line.points.size()));
    for (const Vec2& v : line.points) {
        // ToTopLeft turns the point into an offset from the rectangle's top left corner, which is
        // then added to get canvas coordinates.
        const Vec2 local = line.ToTopLeft(v, size);
        points << rect.topLeft() + QPointF(local.x, local.y);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ToQColor(line.color, alpha), line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (line.colors.empty()) {
        p.setPen(pen);
        p.drawPolyline(points);
    } else {
        // Runs of one colour go as one polyline, so their joins stay round; a run takes its
        // start points' colour, and points without a colour take the line's.
        const auto colourAt = [&](qsizetype i) {
            const std::size_t k = std::size_t(i);
            return k < line.colors.size() ? line.colors[k] : line.color;
        };
        qsizetype start = 0;
        // `end` is the last point of the run. Four points coloured A, A, B, B give points 0 to 2
        // in A, then 2 to 3 in B. The last point begins no segment, so its own colour is not asked
        // for.
        while (start + 1 < points.size()) {
            const Color c = colourAt(start);
            qsizetype end = start + 1;
            while (end + 1 < points.size() && colourAt(end) == c) ++end;
            pen.setColor(ToQColor(c, alpha));
            p.setPen(pen);
            p.drawPolyline(points.constData() + start, int(end - start + 1));
            // The next run starts on the point where this one ended, so no gap opens between
            // colours.
            start = end;
        }
    }
    p.restore();
}

// Draws n heights as n columns of equal width, each sloping from its own height to the next one's.
// Heights are in canvas units, measured up from the bottom edge, and are not limited to the
// rectangle.
void QtRenderer::PaintProfile(QPainter& p, const FilledProfile& profile, const QRectF& rect,
                              float alpha) {
    const auto& h = profile.heights;
    if (h.empty() || rect.isEmpty()) return;
    const std::size_t n = h.size();
    const double step = rect.width() / double(n);
    const double bottom = rect.bottom();
    // The last column has no neighbour and stays level. Heights 10 and 30 over a width of 100 rise
    // from 10 at x = 0 to 30 at x = 50, then run flat to 100.
    const auto right = [&](std::size_t i) { return i + 1 < n ? h[i + 1] : h[i]; };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Neighbouring columns of one colour are filled as one shape, which leaves no seams
    // between them and saves the painter most of its work.
    QPolygonF shape;
    std::size_t start = 0;
    while (start < n) {
        const Color c = profile.ColumnColor(start);
        std::size_t end = start + 1;
        while (end < n && profile.ColumnColor(end) == c) ++end;
        shape.clear();
        // The outline starts on the bottom edge, follows the left height of each column, and
        // closes with the right height of the last one and the bottom below it. The next run
        // begins at that same height, so the top line has no step where the colour changes.
        shape << QPointF(rect.left() + step * double(start), bottom);
        for (std::size_t i = start; i < end; ++i)
            shape << QPointF(rect.left() + step * double(i), bottom - h[i]);
        shape << QPointF(rect.left() + step * double(end), bottom - right(end - 1));
        shape << QPointF(rect.left() + step * double(end), bottom);
        // The column's own alpha is multiplied in by ToQColor, on top of the node's and the
        // profile's.
        p.setBrush(ToQColor(c, alpha * profile.color.a));
        p.drawPolygon(shape);
        start = end;
    }
    p.restore();
}

namespace {
// The format is recognised from the bytes themselves. A failure comes back as a null image, which
// DecodedImage stores, so the warning is not repeated for that texture.
QImage DecodeImage(const Texture& texture) {
    const QByteArray bytes(texture.encoded.data(), qsizetype(texture.encoded.size()));
    QImage img = QImage::fromData(bytes);
    if (img.isNull())
        Log::Warning("Renderer: a texture of " + std::to_string(bytes.size()) +
                     " bytes did not decode");
    return img;
}

// Raw pixels come bottom row first; an image's first line is its top.
QImage RawImageOf(const Texture& texture) {
    // Has to come before the copy, which reads width times height pixels without further checks.
    if (!texture.RawComplete()) {
        Log::Warning("Renderer: a raw texture of " + std::to_string(texture.pixels.size()) +
                     " pixels does not fill " + std::to_string(texture.width) + " x " +
                     std::to_string(texture.height));
        return {};
    }
    // Whole rows are copied as bytes into RGBA8888, four bytes a pixel, so Color32 may not carry
    // padding.
    static_assert(sizeof(Color32) == 4);
    QImage img(texture.width, texture.height, QImage::Format_RGBA8888);
    const std::size_t row = static_cast<std::size_t>(texture.width);
    for (int y = 0; y < texture.height; ++y)
        std::memcpy(img.scanLine(texture.height - 1 - y),
                    texture.pixels.data() + row * static_cast<std::size_t>(y),
                    row * sizeof(Color32));
    return img;
}
}  // namespace

// Returns null for a picture that did not decode, and keeps that result too. The texture must not
// be null. The pointer leads into the cache, so use it at once and do not store it. Entries go by
// the texture object: pixels changed in it after the first use are not noticed.
const QImage* QtRenderer::DecodedImage(const TexturePtr& texture) {
    auto it = textures_.find(texture.get());
    // The same address may belong to a new texture once the old one is gone.
    if (it != textures_.end() && it->second.owner.lock() == texture)
        return it->second.image.isNull() ? nullptr : &it->second.image;
    QImage img = texture->IsRaw() ? RawImageOf(*texture) : DecodeImage(*texture);
    // The format QPainter blends fastest; converting once here spares a conversion on each draw.
    if (!img.isNull()) img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto& entry = textures_[texture.get()];
    // A weak reference: the cache does not keep a texture alive, and its expiry is what
    // PruneTextures looks for.
    entry.owner = texture;
    entry.image = std::move(img);
    return entry.image.isNull() ? nullptr : &entry.image;
}

void QtRenderer::PruneTextures() {
    // A texture still held somewhere keeps its decoded image, even if nothing draws it at the
    // moment.
    std::erase_if(textures_, [](const auto& kv) { return kv.second.owner.expired(); });
}

}  // namespace nolvi
