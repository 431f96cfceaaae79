/*
 * Shows the rider's past rides a page at a time and keeps the back and forward buttons in step
 * with the page number. Opening with init returns to page 1 and asks for the ride total, while a
 * step button changes the page number first and then reopens without init. Both ways also request
 * the current page of rides, whose reply fills the scroll list. Total and list arrive
 * independently: the buttons and label depend on the first, the rows on the second.
 */
#include <memory>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/ActivitiesScroll.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {

namespace {

constexpr int kRidesPerPage = 10;

// A locked page button also reads as locked: a flat fill and a dimmed arrow.
void SetInteractable(const std::vector<Ref<Button>>& buttons, std::size_t i, bool on) {
    // An index past the end or an unset reference is ignored, so callers need not test the wiring.
    Button* b = i < buttons.size() ? buttons[i].Get() : nullptr;
    if (!b) return;
    b->interactable = on;
    if (auto* fill = b->GetNode().GetComponent<Image>())
        fill->color = on ? theme::kSurfaceRaised : theme::kSurface;
    if (Node* icon = b->GetNode().Find("Icon"))
        if (auto* glyph = icon->GetComponent<Image>())
            glyph->color = on ? theme::kText : theme::kTextDim;
}

}  // namespace

void Cat3Manager::OnRideHistoryClick(bool init) {
    APIManager* api = APIManager::instance;
    LoginManager* login = LoginManager::instance;
    const auto user = login ? login->loggedInUserInfo : nullptr;
    // Both buttons stay locked and the label empty until the total arrives; they remain so if that
    // call fails or nobody is logged in.
    if (init) {
        SetInteractable(historyNavBTN, 0, false);
        SetInteractable(historyNavBTN, 1, false);
        if (Text* label = rideHistoryPageLagel.Get()) label->text = "";
        rideHistoryPage = 1;
        if (api && user) {
            Ref<Cat3Manager> self(this);
            api->Call<std::shared_ptr<APIDef::UserInfo>>(
                "user/other?uuid=" + url::EncodeQueryValue(user->uuid), std::nullopt,
                [self](std::shared_ptr<APIDef::UserInfo> info) {
                    Cat3Manager* me = self.Get();
                    if (!me || !info) return;
                    me->totalActivities = info->activities;
                    me->SetRideHistoryBtns();
                },
                [](const std::string& error, const std::string&) {
                    Log::Info("Cat3Manager: no ride totals: " + error);
                });
        }
    } else {
        SetRideHistoryBtns();
    }
    if (PageManager* pm = Pages()) pm->JumpToPage("3", "3");
    if (!api) return;
    // The reply handler keeps its own copy of this number: with requests 4 and 5 sent, reply 4
    // finds the member at 5.
    const int request = ++rideHistoryRequests;
    Ref<Cat3Manager> self(this);
    api->Call<std::shared_ptr<APIDef::ActivitiesData>>(
        "activities?page=" + std::to_string(rideHistoryPage) +
            "&limit=" + std::to_string(kRidesPerPage),
        std::nullopt,
        [self, request](std::shared_ptr<APIDef::ActivitiesData> data) {
            Cat3Manager* me = self.Get();
            // A page asked for earlier arrives late: the page asked last is the one shown.
            if (!me || request != me->rideHistoryRequests || !data) return;
            std::vector<std::shared_ptr<APIDef::Activities>> rides;
            // Rides without a road record are left out, so a page can show fewer than ten rows.
            for (const auto& ride : data->list)
                if (ride && ride->road) rides.push_back(ride);
            if (auto* scroll = me->activityScroll.Get()) scroll->Setup(rides);
        },
        [](const std::string& error, const std::string&) {
            Log::Info("Cat3Manager: no ride history page: " + error);
        });
}

void Cat3Manager::RideHistoryFW() {
    ++rideHistoryPage;
    OnRideHistoryClick(false);
}

void Cat3Manager::RideHistoryBack() {
    // The lower limit of page 1 is kept by the locked back button, not here.
    --rideHistoryPage;
    OnRideHistoryClick(false);
}

void Cat3Manager::SetRideHistoryBtns() {
    // Rounds up: 23 rides give (23 + 9) / 10 = 3 pages, 20 give 2, and none give 0, which keeps
    // forward locked.
    const int pages = (totalActivities + kRidesPerPage - 1) / kRidesPerPage;
    SetInteractable(historyNavBTN, 0, rideHistoryPage != 1);
    SetInteractable(historyNavBTN, 1, rideHistoryPage < pages);
    if (Text* label = rideHistoryPageLagel.Get())
        label->text = std::to_string(rideHistoryPage) + "/" + std::to_string(pages);
}

}  // namespace nolvi
