#include "ride/WorkoutGraphScene.h"

#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutGraphTexture.h"

namespace nolvi {

namespace {
// The power label: white on a dark pill, so it reads on every bar colour and, lifted above a
// low bar, on the card behind it.
constexpr Vec2 kLabelSize{58, 34};
constexpr float kLabelGap = 8;  // from the bar's bottom edge
constexpr Color kLabelPill{0.07f, 0.075f, 0.094f, 0.85f};
constexpr theme::TextStyle kLabelText{24, theme::kText};

// Anchors and pivot at the parent's bottom-left corner: bars and the FTP line stand on the
// graph's bottom edge.
void BottomLeft(Node& n) {
    n.anchorMin = n.anchorMax = n.pivot = {0, 1};
    n.anchoredPosition = {0, 0};
}

Image& Fill(Node& n, Color color) {
    auto& image = n.AddComponent<Image>();
    image.color = color;
    image.raycastTarget = false;
    return image;
}
}  // namespace

WorkoutGraph& BuildWorkoutGraph(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos,
                                Vec2 size, bool texture) {
    NodePtr graph = ui::Anchored(parent, name, anchor, pos, size);
    if (texture) {
        auto& raw = graph->AddComponent<RawImage>();
        raw.raycastTarget = false;
        raw.SetEnabled(false);  // until it has a texture to show
        auto& textured = graph->AddComponent<WorkoutGraphTexture>();
        textured.image = &raw;
        return textured;
    }
    auto& bars = graph->AddComponent<WorkoutGraph>();
    NodePtr bar = graph->AddChild("Bar");
    BottomLeft(*bar);
    Fill(*bar, bars.graphFirstIntervalColor);
    NodePtr label = bar->AddChild("Label");
    label->anchorMin = label->anchorMax = label->pivot = {0.5f, 1};
    label->anchoredPosition = {0, -kLabelGap};
    label->sizeDelta = kLabelSize;
    Fill(*label, kLabelPill).cornerRadius = kLabelSize.y / 2;
    ui::Label(*label, "", kLabelText).wrap = false;
    label->SetActive(false);
    bar->SetActive(false);
    bars.barTemplate = bar->Weak();

    NodePtr line = graph->AddChild("FTPLine");
    BottomLeft(*line);  // sized at each drawing
    Fill(*line, bars.linecolor);
    line->SetActive(false);
    bars.graphFTPLine = line->Weak();
    return bars;
}

}  // namespace nolvi
