#pragma once

// The riding page's list of the riders near the user, on the engine's recycling list: rows are
// updated in place, so a refresh makes no rows unless riders join, and the user's own row is
// kept in view unless the user is dragging the list.

#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/CatXRiding.h"

namespace nolvi::OptimizedScrollViews::Riding {

// What the list shows.
struct UserParams {
    std::vector<CatXRiding::Rider> RidersList;
};

// One item of the list: its position in RidersList.
struct UserItem {
    int index = 0;
};

// One row view, its parts found by path under the row.
class UserItemHolder {
public:
    explicit UserItemHolder(Node& row) : root(row.Weak()) {}

    NodeRef root;
    Ref<Text> name, distance, wkg, position;
    Ref<Image> flag, bg;

    // Looks the missing parts up under the row; false while one of them is still missing.
    bool CollectViews(Node& row);
};

class UsersScroll : public Component {
public:
    // The own row is brought to the middle of the view this long after the first rows.
    static constexpr double kFirstScrollDelay = 1.0;
    static constexpr double kFirstScrollDuration = 0.1;
    // Following resumes this long after the user let go of the list.
    static constexpr double kSwipeOffDelay = 2.0;

    // The list view the rows live in (on this node or set by the scene).
    Ref<RecyclingList> list;
    UserParams parameters;
    std::vector<UserItem> items;
    // The user's own row: a dark tint of the accent under the accent's light text tint, so it
    // reads as the selection without a second highlight colour (text 5:1 on it, white 11:1).
    static constexpr Color kOwnRowFill = Color::Rgb(100, 36, 14);
    // Row colours: the theme's raised rows on the card, the own row as the selection.
    Color defaultBgColor = theme::kSurfaceRaised;
    Color defaultTxtColor = theme::kText;
    Color selectedBgColor = kOwnRowFill;
    Color selectedTxtColor = theme::kAccentText;
    // The distance column's caption: the unit the rows' figures are in.
    Ref<Text> distanceCaption;
    // Every row view made, registered as it is first filled.
    std::vector<std::shared_ptr<UserItemHolder>> ridersHolders;
    bool scrolledToPlayer = false;
    // The user drags the list, or let go of it less than 2 s ago: it does not follow.
    bool swiping = false;

    // Shows the riders, updating the rows in place.
    void Setup(const std::vector<CatXRiding::Rider>& riders);
    // Empties the list and forgets the row views; a first scroll still pending is cancelled.
    void Clear();
    // False when a drag of the list begins, true when it ends (following resumes 2 s later).
    void SetScrollToPlayer(bool active);
    void SetSwipeOff();
    // The position of the logged-in user's own row, or -1.
    int PlayerIndex() const;

protected:
    void Awake() override;

private:
    void Bind(Node& row, int index);
    UserItemHolder& HolderFor(Node& row);
    void UpdateViewsHolder(UserItemHolder& holder, int index);
    // Puts the own row at the middle of the view, when it is listed.
    void ScrollToPlayer(double duration);
};

}  // namespace nolvi::OptimizedScrollViews::Riding
