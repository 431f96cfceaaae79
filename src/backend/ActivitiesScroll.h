#pragma once

// The rider's past rides on the ride-history page: a vertical recycling list, one row per ride,
// each with the road, the start, the duration, distance, climb and average power, and the ride's
// actions (summary, e-mail, delete, upload).

#include <memory>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Routine.h"

namespace nolvi {

class Button;
class RecyclingList;
class Text;
class WebImage;

namespace OptimizedScrollViews::Activities {

// What the list shows: the rides of the page shown.
struct ActivityParams {
    std::vector<std::shared_ptr<APIDef::Activities>> ActivitiesList;
};

// One row's model: the position of its ride in ActivitiesList.
struct ActivityItem {
    int index = 0;
};

// One row view, its parts found by path under the row.
class ActivityItemHolder {
public:
    explicit ActivityItemHolder(Node& row) : root(row.Weak()) {}

    NodeRef root;
    Ref<Text> nameTxt, startTxt, distanceTxt, elevTxt, wattTxt;
    Ref<WebImage> bannerImg;  // collected, never filled
    // The captions under distance and climb, in the rider's units; optional parts of a row.
    Ref<Text> distanceUnit, elevUnit;
    Ref<Button> detailsBtn, mailSend, mailSent, deleteBtn, sendBtn;
    NodeRef mailSending;
    int itemIndex = -1;  // the item the row was last filled with
    std::string rideId;  // the id of the ride it shows now; a running e-mail send checks it

    // Looks the missing parts up under the row; false while one of them is still missing.
    bool CollectViews(Node& row);
};

class ActivitiesScroll : public Component {
public:
    // The e-mail states kept under the ride's id and "_mailSent".
    enum MailState : int { kNotSent = 0, kSending = 1, kSent = 2 };
    static constexpr double kMailLimit = 10.0;    // an e-mail send ends unanswered after this
    static constexpr double kMailReenable = 1.0;  // the send button takes presses again
    static constexpr double kActionDelay = 0.2;   // before a delete or an upload goes out

    std::vector<ActivityItem> Data;
    ActivityParams parameters;
    // The list view on this node; found when the list starts.
    Ref<RecyclingList> list;
    // Every row view made, registered as it is first filled.
    std::vector<std::shared_ptr<ActivityItemHolder>> holders;

    // A ride id fit for paths, queries and settings keys: decimal digits only.
    static bool IsValidId(const std::string& id);
    static std::string MailKey(const std::string& id) { return id + "_mailSent"; }

    // Shows the given rides, one row each, in order.
    void Setup(const std::vector<std::shared_ptr<APIDef::Activities>>& activities);
    // Empties ActivitiesList and removes every row.
    void Clear();
    ActivityItemHolder& CreateViewsHolder(Node& row, int itemIndex);
    void UpdateViewsHolder(ActivityItemHolder& holder);
    // The ride a row's item stands for; nullptr when the item or the ride is gone.
    std::shared_ptr<APIDef::Activities> RideAt(int itemIndex) const;

    // The row actions.
    void getActivityDetails(const std::shared_ptr<APIDef::Activities>& ride, Button* button);
    Routine emailSend(std::shared_ptr<APIDef::Activities> ride,
                      std::weak_ptr<ActivityItemHolder> holder);
    void ShowDeletePopup(const std::shared_ptr<APIDef::Activities>& ride);
    Routine DeleteActivity(std::shared_ptr<APIDef::Activities> ride);
    void ShowUploadPopup(const std::shared_ptr<APIDef::Activities>& ride);
    Routine SendStrava(std::shared_ptr<APIDef::Activities> ride);
    Routine SendTP(std::shared_ptr<APIDef::Activities> ride);
    static void changeSendMailIcon(ActivityItemHolder& holder, int state);

    std::shared_ptr<Component> Clone() const override { return nullptr; }

protected:
    void Awake() override;

private:
    struct Upload;
    void Bind(Node& row, int index);
    RecyclingList* List();
    // Puts one item per ride of ActivitiesList in the list.
    void AddItems();
    void StartEmail(int itemIndex, const std::shared_ptr<ActivityItemHolder>& holder);
    Routine SendUpload(std::shared_ptr<APIDef::Activities> ride, const Upload& upload);
    // Routines that must outlive the page (an e-mail send) run on the always active account
    // manager when there is one.
    Component& LongOwner();
};

}  // namespace OptimizedScrollViews::Activities
}  // namespace nolvi
