#pragma once

#include <memory>
#include <vector>

#include "backend/records/WorkoutRecords.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "platform/Routine.h"

namespace nolvi {

class Image;

// The interval profile of a workout as one bar per interval, built from a bar template under the
// graph's node, scaled to the graph's rectangle and to the rider's FTP, with the FTP line and
// optional power labels. Bars stand on the rectangle's bottom edge; bar i is child i + 2 (after
// the template and the FTP line). Targets of 10 or less are fractions of FTP: a drawing turns them
// into watts in the caller's record, so the record drawn holds watts from then on.
class WorkoutGraph : public Cloneable<WorkoutGraph, Component> {
public:
    using WorkoutPtr = std::shared_ptr<APIDef::WorkoutInfo>;

    // Template of one bar: an Image anchored at its bottom-left corner, its child 0 the label
    // (a Text, hidden).
    NodeRef barTemplate;
    std::vector<Ref<Image>> graphImagesList;  // the bars drawn
    Color graphSuccessColor{0, 1, 0, 1};
    Color graphFailedColor{1, 0, 0, 1};
    Color graphFirstIntervalColor = Color::Rgb(128, 226, 247);
    NodeRef graphFTPLine;  // an Image anchored at its bottom-left corner, hidden until drawn
    Color linecolor = Color::Rgb(255, 228, 37);
    float heightUnit = 0;       // pixels per watt of the last drawing
    WorkoutPtr currentWorkout;  // copy of the intervals last drawn; null after a reset
    bool showValues = false;
    float intervalsMinWidth = 60;   // a narrower bar gets no label
    float intervalsMinHeight = 50;  // a lower labelled bar gets its label lifted

    // Where a lifted label sits: 30 units above its bar's bottom edge.
    static constexpr Vec2 kLiftedLabel{0, -30};
    // The FTP that relative targets scale by in the bar graph when the rider has none.
    static constexpr float kDefaultFtp = 150;

    // Draws the workout (nothing when the graph is not active), as a step routine that draws at
    // once and then waits for the end of the frame.
    void SetupGraph(const WorkoutPtr& workout, bool showValuesOnGraph);
    // Removes every bar (the template and the FTP line stay) and forgets the drawing.
    virtual void ResetGraph();
    // The labels of the bars to the given targets, bar i to interval i; intervals without a bar
    // are skipped.
    void UpdateIntervalsValues(const APIDef::WorkoutInfo::IntervalList& intervals);

    void RemapReferences(const CloneMap& map) override;

    // The logged-in rider's FTP in watts; 0 when not set or nobody is logged in.
    static int UserFtp();

protected:
    // What a drawing needs of the intervals: their total duration and highest target.
    struct Totals {
        long long duration = 0;
        float highest = 0;
        // Without a positive total and highest target there is no scale: nothing is drawn.
        bool Drawable() const { return duration > 0 && highest > 0; }
    };
    // Targets of 10 or less become watts of ftp (written back into workout); every interval is
    // copied into a new currentWorkout.
    Totals TakeIntervals(APIDef::WorkoutInfo& workout, float ftp);
    // Pixels per watt for a graph of height h: the highest target at two thirds of h, lowered so
    // that the FTP level stays at or below 0.8 h.
    static float HeightUnitFor(float h, float highest, float ftp);
    // The colour of an interval by its result.
    Color ColorFor(const APIDef::WorkoutInfo::Interval& interval) const;
    // The width of an interval of duration seconds in a graph of width w over total seconds.
    static float BarWidth(float w, long long total, int duration);
    // The graph's rectangle is its own node's.
    Vec2 GraphSize() const;

private:
    Routine DrawGraph(WorkoutPtr workout, bool showValuesOnGraph);
    void Draw(APIDef::WorkoutInfo& workout);
    void AddBar(Node& templ, float x, float w, const APIDef::WorkoutInfo::Interval& interval);
};

}  // namespace nolvi
