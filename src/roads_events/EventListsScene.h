#pragma once

// The event lists' scene: the list views and the row templates, with the part paths the lists
// look up. Layout only; the lists fill the rows.

#include <string>

#include "platform/Node.h"
#include "platform/ui/Graphic.h"

namespace nolvi {

class Button;
class Text;
class WebImage;

namespace event_lists {

inline constexpr float kRowGap = 20;  // between the rows of the activity and events lists
inline constexpr float kActivityRowHeight = 280;
inline constexpr float kEventRowHeight = 280;
inline constexpr float kEventWorkoutRowHeight = 500;
inline constexpr float kPeopleRowHeight = 120;  // a result or sign-up row
inline constexpr float kPeopleRowGap = 8;
// A featured tile: the events page's carousel shows one a page, centred, with room around it.
inline constexpr float kFeaturedTileWidth = 880;
inline constexpr float kFeaturedTileHeight = 360;

// A list's view stretched over parent: clipped, dragged by its ScrollRect (vertical only), its
// rows under the child "Content".
NodePtr BuildListView(Node& parent, const std::string& name);

// The activity list's row templates (inactive): road, event and workout rows.
NodePtr BuildRoadRow(Node& list);
NodePtr BuildEventRow(Node& list);
NodePtr BuildWorkoutRow(Node& list);

// The events list's row templates (inactive), the taller one with the workout's graph.
NodePtr BuildEventsRow(Node& list, const std::string& name, bool workout);

// The row templates (inactive) of the sign-ups and the results, stretched over the list.
NodePtr BuildSignUpRow(Node& list);
NodePtr BuildResultRow(Node& list, Color background);

// A featured tile on its node: its banner, and its name and date on a strip along the bottom.
struct FeaturedTile {
    Button* button = nullptr;
    WebImage* banner = nullptr;
    Text* name = nullptr;
    Text* date = nullptr;
};
FeaturedTile BuildFeaturedTile(Node& tile);

}  // namespace event_lists
}  // namespace nolvi
