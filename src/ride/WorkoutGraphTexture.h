#pragma once

#include <vector>

#include "platform/ui/Texture.h"
#include "ride/WorkoutGraph.h"

namespace nolvi {

class RawImage;

// The same interval profile painted once into a texture of whole pixels, for the rows of long
// recycled lists: the workout record keeps the texture, so a row shown again only shows it. The
// pixel buffer is allocated once, at the rectangle's size when the component is created, and
// reused by every drawing; a bar past its width is cut off. Unlike the bar graph, relative targets
// scale by the rider's FTP as it is (none gives 0 W) and no FTP line is drawn.
class WorkoutGraphTexture : public Cloneable<WorkoutGraphTexture, WorkoutGraph> {
public:
    // One bar in whole pixels.
    struct IntervalData {
        int Width = 0;
        int Height = 0;
        friend bool operator==(const IntervalData&, const IntervalData&) = default;
    };

    // width x height pixels, bottom row first, each row left to right.
    std::vector<Color32> pixels;
    std::vector<Vec2> _intervals;  // (width, height) of each bar in fractional pixels
    Ref<RawImage> image;           // shows the texture; off until there is one

    // Paints the workout's texture, keeps it in the record, shows it and returns it. Returns
    // null when the graph is not active, and when the record already has its texture (which is
    // then only shown).
    TexturePtr SetupGraph(const WorkoutPtr& workout);
    void ResetGraph() override;
    // The bars of _intervals in whole pixels: each rounded to the nearest (halves to even), the
    // widths' rounding errors carried onto the last bar one pixel at a time.
    std::vector<IntervalData> ParseToIntervalData() const;
    // Paints the bars into the buffer (colours by the results of currentWorkout's intervals) and
    // makes the texture of it.
    TexturePtr GenerateTextureFromWorkoutIntervals(const std::vector<IntervalData>& bars);

    int PixelWidth() const { return width_; }
    int PixelHeight() const { return height_; }

    void RemapReferences(const CloneMap& map) override;

protected:
    void Awake() override;

private:
    void Show(const TexturePtr& texture);

    int width_ = 0;
    int height_ = 0;
};

}  // namespace nolvi
