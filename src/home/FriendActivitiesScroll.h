#pragma once

// The recent rides of another rider: one row per ride with its road's banner, the start, the
// minutes, the distance, the climb and the average power.

#include <memory>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

class RecyclingList;
class Text;
class WebImage;

namespace OptimizedScrollViews::FriendActivitiesScroll {

struct ActivityParams {
    std::vector<std::shared_ptr<APIDef::Activities>> ActivitiesList;
    // The row template, kept inactive under the list.
    NodeRef ItemPrefab;
};

// One row's model: the position of its ride in ActivitiesList.
struct ActivityItem {
    int index = 0;
};

// One row view, its parts found by path under the row.
class ActivityItemHolder {
public:
    static constexpr float kRowHeight = 240;

    explicit ActivityItemHolder(Node& row) : root(row.Weak()) {}
    virtual ~ActivityItemHolder() = default;

    NodeRef root;
    Ref<Text> name, info, distance, elevation, powerRatio;
    Ref<WebImage> image;
    int itemIndex = -1;

    virtual void CollectViews();
};

class FriendActivitiesScroll : public Component {
public:
    // Makes the list with its row template under parent, at pos and size (top anchored).
    static FriendActivitiesScroll& Make(Node& parent, Vec2 pos, Vec2 size);

    ActivityParams parameters;
    // The row models; made when the list starts up.
    std::unique_ptr<std::vector<ActivityItem>> Data;
    std::vector<std::shared_ptr<ActivityItemHolder>> holders;

    // Shows these rides, one row each in reply order.
    void Setup(std::vector<std::shared_ptr<APIDef::Activities>> activities);
    void Clear();
    ActivityItemHolder& CreateViewsHolder(Node& row, int itemIndex);
    void UpdateViewsHolder(ActivityItemHolder& holder);

    std::shared_ptr<Component> Clone() const override { return nullptr; }

protected:
    void Awake() override;

private:
    RecyclingList* List();
    void Bind(Node& row, int index);
    Ref<RecyclingList> list_;
};

}  // namespace OptimizedScrollViews::FriendActivitiesScroll
}  // namespace nolvi
