/*
 * Paints a workout's intervals into a pixel buffer and stores the result in the workout record as
 * a texture, to be reused from there. Sizes go from fractional pixels in _intervals to whole-pixel
 * bars and then row by row into the buffer. Awake fixes the buffer's dimensions, so it has to run
 * before a drawing. Colours come from currentWorkout, which TakeIntervals fills with one entry for
 * each bar.
 */
#include "ride/WorkoutGraphTexture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/RemapRefs.h"

namespace nolvi {

namespace {
constexpr Color32 kTransparent{0, 0, 0, 0};

// Clamping first keeps the result within a byte; 0.5 gives 127.5 and so 128.
std::uint8_t Channel(float v) {
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255));
}

Color32 ToColor32(const Color& c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// Nearest whole pixel, halves to the even neighbour (the default rounding mode).
int Whole(float v) {
    return static_cast<int>(std::nearbyint(v));
}
}  // namespace

// Fractions are cut off, so a width of 300.7 gives 300 pixels, and a negative size counts as 0.
void WorkoutGraphTexture::Awake() {
    const Vec2 size = GraphSize();
    width_ = std::max(0, static_cast<int>(size.x));
    height_ = std::max(0, static_cast<int>(size.y));
    pixels.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
                  kTransparent);
}

void WorkoutGraphTexture::ResetGraph() {
    _intervals.clear();
    currentWorkout.reset();
}

TexturePtr WorkoutGraphTexture::SetupGraph(const WorkoutPtr& workout) {
    if (!IsActiveAndEnabled() || !workout) return nullptr;
    // This path leaves _intervals, heightUnit and currentWorkout alone, so they may still describe
    // another workout.
    if (workout->texture) {
        Show(workout->texture);
        return nullptr;
    }
    ResetGraph();
    const Vec2 size = GraphSize();
    const float ftp = static_cast<float>(UserFtp());
    const Totals totals = TakeIntervals(*workout, ftp);
    if (totals.Drawable()) {
        // With an FTP of 0 the FTP level is 0 as well, so the scale is not lowered and depends on
        // the highest target alone.
        heightUnit = HeightUnitFor(size.y, totals.highest, ftp);
        for (const auto& interval : currentWorkout->intervals)
            _intervals.push_back({BarWidth(size.x, totals.duration, interval->duration),
                                  heightUnit * interval->power});
    } else {
        // No scale: an empty graph, cleared of the previous drawing.
        Log::Warning("WorkoutGraphTexture: the workout has no duration or power to draw");
        heightUnit = 0;
        std::fill(pixels.begin(), pixels.end(), kTransparent);
    }
    // A workout without a scale gets a texture too, an empty one, so showing its record again
    // takes the short path above.
    TexturePtr texture = GenerateTextureFromWorkoutIntervals(ParseToIntervalData());
    workout->texture = texture;
    return texture;
}

// Widths 33.4, 33.4 and 33.2 round to 33 each and leave an error of 1, so the last bar becomes 34
// and the sum is 100 again. The threshold is 0.99 rather than 1 because the summed floats can end
// just short of a whole pixel.
std::vector<WorkoutGraphTexture::IntervalData> WorkoutGraphTexture::ParseToIntervalData() const {
    std::vector<IntervalData> bars;
    bars.reserve(_intervals.size());
    float error = 0;
    for (const Vec2& bar : _intervals) {
        bars.push_back({Whole(bar.x), Whole(bar.y)});
        error += bar.x - static_cast<float>(bars.back().Width);
    }
    if (bars.empty()) return bars;
    for (; error >= 0.99f; error -= 1) ++bars.back().Width;
    for (; error <= -0.99f; error += 1) --bars.back().Width;
    return bars;
}

TexturePtr WorkoutGraphTexture::GenerateTextureFromWorkoutIntervals(
    const std::vector<IntervalData>& bars) {
    std::vector<Color32> colours;
    colours.reserve(bars.size());
    for (std::size_t j = 0; j < bars.size(); ++j) {
        // The caller may pass more bars than there are intervals; the extra ones take the
        // first-interval colour.
        const bool known = currentWorkout && j < currentWorkout->intervals.size();
        colours.push_back(
            ToColor32(known ? ColorFor(*currentWorkout->intervals[j]) : graphFirstIntervalColor));
    }
    const auto width = static_cast<std::size_t>(width_);
    // Row 0 is the bottom one, so a bar of height 2 colours rows 0 and 1 and is transparent above.
    for (int row = 0; row < height_; ++row) {
        Color32* line = pixels.data() + static_cast<std::size_t>(row) * width;
        int x = 0;
        for (std::size_t j = 0; j < bars.size() && x < width_; ++j) {
            // Cut to the buffer: a bar may reach past the width, or have none left.
            const int from = std::max(0, x), to = std::min(width_, x + bars[j].Width);
            if (from < to)
                std::fill(line + from, line + to, row < bars[j].Height ? colours[j] : kTransparent);
            x += bars[j].Width;
        }
    }
    auto texture = std::make_shared<Texture>();
    texture->width = width_;
    texture->height = height_;
    // Point filtering keeps the bars' edges hard when the texture is shown at another size.
    texture->filterMode = Texture::Filter::Point;
    // The buffer is not moved from, because the next drawing needs it at its full size.
    texture->pixels = pixels;
    Show(texture);
    return texture;
}

// Without an image nothing is shown, but SetupGraph still stores and returns the texture.
void WorkoutGraphTexture::Show(const TexturePtr& texture) {
    if (RawImage* raw = image.Get()) {
        raw->texture = texture;
        raw->SetEnabled(true);
    }
}

void WorkoutGraphTexture::RemapReferences(const CloneMap& map) {
    WorkoutGraph::RemapReferences(map);
    RemapComponent(image, map);
}

}  // namespace nolvi
