#pragma once

#include <memory>
#include <string>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

class Text;
class WorkoutGraph;

// One tile of the workouts page's featured carousel: a planned workout with its graph; a tap
// opens its detail page.
class WorkoutFeaturedMenuItem : public Component {
public:
    static constexpr float kWidth = 1000;
    static constexpr float kHeight = 420;
    static constexpr std::size_t kNameChars = 24;

    // Makes a tile under the carousel's content.
    static WorkoutFeaturedMenuItem& Make(Node& carousel, const std::string& name);

    std::shared_ptr<APIDef::WorkoutInfo> workout;
    Ref<Text> nameTxt, durationTxt, ftpTxt, ifTxt, tssTxt;
    Ref<WorkoutGraph> graph;

    void Setup(std::shared_ptr<APIDef::WorkoutInfo> info);
    void OnClick();

    std::shared_ptr<Component> Clone() const override { return nullptr; }
};

}  // namespace nolvi
