/*
 * Runs the workouts home page: the featured carousel, the library, upcoming and uploads tabs that
 * share one list, and the deletion of an upload. OpenCatHome reloads the carousel, jumps to the
 * page and loads the tab kept in view. Each tab load goes through SelectTab, which records the tab
 * and clears the list, before it asks the server; a reply changes the page only while view still
 * names its tab. The flags openingHome_ and backFromDetail_ keep the page from reloading when its
 * own jump shows it or the rider returns from the detail page.
 */
#include "home/Cat9Manager.h"

#include <memory>
#include <string>

#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/SnapPageDots.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/WebDelete.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/WorkoutRecords.h"
#include "home/WorkoutFeaturedMenuItem.h"
#include "home/WorkoutsScroll.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/ui/Pager.h"
#include "platform/ui/Text.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

using OptimizedScrollViews::Workouts::WorkoutList;
using OptimizedScrollViews::Workouts::WorkoutsScroll;

namespace {

// Counts as not linked when the page manager or the account is not there, so the upcoming tab then
// shows its not-synced panel.
bool TrainingPeaksLinked() {
    const PageManager* pm = PageManager::instance;
    const Cat3Manager* account = pm ? pm->cat3Manager.Get() : nullptr;
    return account && account->tpConnected;
}

void Nav(const std::string& command, const std::string& param) {
    if (auto* gateway = MobileGateway::instance) gateway->SendNav(command, param);
}

void WaitOverlay(bool visible) {
    if (PageManager* pm = PageManager::instance) pm->Wait(visible);
}

}  // namespace

void Cat9Manager::ShowPanel(const NodeRef& panel, bool shown) {
    if (NodePtr p = panel.lock()) p->SetActive(shown);
}

// --- The page ------------------------------------------------------------------------------------

void Cat9Manager::OnHomeShown() {
    // OpenCatHome's own jump can bring this call while it is still running; without the check it
    // would start itself again.
    if (openingHome_) return;
    if (backFromDetail_) {
        // Good for one return only: the list is kept as it was, and the next visit loads again.
        backFromDetail_ = false;
        return;
    }
    OpenCatHome();
}

void Cat9Manager::OnDetailShown(bool shown) {
    if (shown) {
        backFromDetail_ = true;
        return;
    }
    // Left for another page than the home: the next visit of the home loads it again.
    Ref<Cat9Manager> self(this);
    // Checked with a delay of 0, once the page switch is through. On a return to 9-0 the flag is
    // left to OnHomeShown; on another page, or with none, it is cleared.
    Invoke("LeftDetail", 0, [self] {
        Cat9Manager* me = self.Get();
        PageManager* pm = PageManager::instance;
        MAPage* page =
            pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
        if (me && (!page || page->Key() != "9-0")) me->backFromDetail_ = false;
    });
}

void Cat9Manager::OpenCatHome() {
    GetFeaturedWorkouts();
    // The flag covers the jump alone. Left set, it would make OnHomeShown ignore the rider's later
    // visits.
    openingHome_ = true;
    backFromDetail_ = false;
    if (PageManager* pm = PageManager::instance) pm->JumpToPage("9", "0");
    openingHome_ = false;
    // view still holds the tab chosen last, so after a deletion or on a fresh visit the same tab
    // comes back. A value other than 1 or 2 means the library.
    if (view == 2)
        GetUploadsWorkouts();
    else if (view == 1)
        GetUpcomingWorkouts();
    else
        GetLibraryWorkouts();
    const LoginManager* login = LoginManager::instance;
    if (login && login->loggedInUserInfo && login->loggedInUserInfo->ftp == 0)
        if (PageManager* pm = PageManager::instance)
            pm->ShowCustomPopup(
                "", "Your FTP is not set, please first go and set it!",
                {PageManager::CustomPopupButton(
                    "OK",
                    [] {
                        PageManager* p = PageManager::instance;
                        if (Cat3Manager* account = p ? p->cat3Manager.Get() : nullptr)
                            account->OpenCatHomePage();
                    },
                    true)},
                "", false, 200);
}

void Cat9Manager::OpenWorkoutsPage() {
    Nav("workout", "");
}

// --- The featured carousel -----------------------------------------------------------------------

void Cat9Manager::GetFeaturedWorkouts() {
    for (const auto& tile : featuredMenuItemList)
        if (WorkoutFeaturedMenuItem* item = tile.Get()) {
            // Out of the carousel's pages at once; gone at the end of the frame.
            item->GetNode().SetActive(false);
            GetEngine().Destroy(&item->GetNode());
        }
    featuredMenuItemList.clear();
    ShowPanel(featuredLoading, true);
    // Back to the first page before the new tiles come, as the old page number may not exist among
    // them.
    if (Pager* pager = featuredSnap.Get()) pager->GoToPage(0, false);
    if (SnapPageDots* dots = featuredDots.Get()) dots->Reset();
    APIManager* api = APIManager::instance;
    if (!api) return;
    Ref<Cat9Manager> self(this);
    api->Call<std::shared_ptr<APIDef::WorkoutsPlansTP>>(
        "workouts/calendar", std::nullopt,
        [self](std::shared_ptr<APIDef::WorkoutsPlansTP> plan) {
            Cat9Manager* me = self.Get();
            NodePtr content = me ? me->featuredContent.lock() : nullptr;
            if (!content) return;
            // Counts tiles made, not entries read: a calendar with a workout, a null and a workout
            // gives Tile0 and Tile1 and two dots. With no plan the dots are set to 0 and the
            // loading panel still goes away.
            int n = 0;
            if (plan)
                for (const auto& w : plan->calendar) {
                    if (!w) continue;
                    WorkoutFeaturedMenuItem& tile =
                        WorkoutFeaturedMenuItem::Make(*content, "Tile" + std::to_string(n++));
                    tile.Setup(w);
                    me->featuredMenuItemList.emplace_back(&tile);
                }
            if (SnapPageDots* dots = me->featuredDots.Get()) {
                dots->SetPageNum(n);
                dots->FocusToPage(0);
            }
            me->ShowPanel(me->featuredLoading, false);
        },
        [self](const std::string& error, const std::string&) {
            Log::Warning("Cat9Manager: the featured workouts did not load: " + error);
            if (Cat9Manager* me = self.Get()) me->ShowPanel(me->featuredLoading, false);
        });
}

// --- The tabs ------------------------------------------------------------------------------------

void Cat9Manager::SelectTab(int tab, const char* nav) {
    Nav(nav, "");
    const Ref<MenuButton>& button = tab == 0 ? libraryBtn : tab == 1 ? upcomingBtn : uploadsBtn;
    if (MenuButton* b = button.Get()) b->Select();
    // Has to be set before the caller sends its request, since the replies are matched against it
    // to tell whether their tab is still open.
    view = tab;
    ShowPanel(noUploadsPanel, false);
    ShowPanel(noLibraryPanel, false);
    ShowPanel(noCalendarPanel, false);
    // The upcoming tab sets these two panels itself right after this call, so they are only hidden
    // for the others.
    if (tab != 1) {
        ShowPanel(notSyncedPanel, false);
        ShowPanel(calendarLoading, false);
    }
    // Emptied at once so that the rows of the tab just left do not stand under the new one while
    // its reply is awaited.
    if (WorkoutsScroll* list = workoutsScroll.Get()) list->Clear();
}

void Cat9Manager::GetLibraryWorkouts() {
    SelectTab(0, "workout");
    APIManager* api = APIManager::instance;
    if (!api) return;
    Ref<Cat9Manager> self(this);
    api->Call<std::shared_ptr<APIDef::WorkoutPlansLists>>(
        "workouts/library", std::nullopt,
        [self](std::shared_ptr<APIDef::WorkoutPlansLists> lists) {
            Cat9Manager* me = self.Get();
            // A reply for a tab left meanwhile is nobody's.
            if (!me || me->view != 0) return;
            // A missing reply becomes an empty list, so the no-library panel covers both cases.
            // The workouts are moved out of the reply, which nothing here reads afterwards.
            auto list =
                std::make_shared<WorkoutList>(lists ? std::move(lists->library) : WorkoutList{});
            if (WorkoutsScroll* scroll = me->workoutsScroll.Get()) scroll->Setup(list);
            if (list->empty()) me->ShowPanel(me->noLibraryPanel, true);
        },
        [self](const std::string& error, const std::string&) {
            Log::Warning("Cat9Manager: the workout library did not load: " + error);
            Cat9Manager* me = self.Get();
            if (me && me->view == 0) me->ShowPanel(me->noLibraryPanel, true);
        });
}

void Cat9Manager::GetUpcomingWorkouts() {
    SelectTab(1, "workout_upcoming");
    if (!TrainingPeaksLinked()) {
        ShowPanel(notSyncedPanel, true);
        return;
    }
    ShowPanel(calendarLoading, true);
    ShowPanel(notSyncedPanel, false);
    APIManager* api = APIManager::instance;
    if (!api) return;
    Ref<Cat9Manager> self(this);
    api->Call<std::shared_ptr<APIDef::WorkoutsPlansTP>>(
        "workouts/calendar", std::nullopt,
        [self](std::shared_ptr<APIDef::WorkoutsPlansTP> plan) {
            Cat9Manager* me = self.Get();
            // SelectTab has already hidden the loading panel when another tab was chosen, so a
            // late reply can leave it alone.
            if (!me || me->view != 1) return;
            auto list =
                std::make_shared<WorkoutList>(plan ? std::move(plan->calendar) : WorkoutList{});
            if (WorkoutsScroll* scroll = me->workoutsScroll.Get()) scroll->Setup(list);
            me->ShowPanel(me->calendarLoading, false);
            if (list->empty()) me->ShowPanel(me->noCalendarPanel, true);
        },
        [self](const std::string& error, const std::string&) {
            Log::Warning("Cat9Manager: the planned workouts did not load: " + error);
            Cat9Manager* me = self.Get();
            if (!me || me->view != 1) return;
            me->ShowPanel(me->noCalendarPanel, true);
            me->ShowPanel(me->calendarLoading, false);
        });
}

void Cat9Manager::GetUploadsWorkouts() {
    SelectTab(2, "workout_upload");
    APIManager* api = APIManager::instance;
    if (!api) return;
    Ref<Cat9Manager> self(this);
    api->Call<std::shared_ptr<APIDef::WorkoutPlansLists>>(
        "workouts/library", std::nullopt,
        [self](std::shared_ptr<APIDef::WorkoutPlansLists> lists) {
            Cat9Manager* me = self.Get();
            if (!me || me->view != 2) return;
            // The uploads come in the same reply as the library. Only when there are none does a
            // second call fetch the address to show in the no-uploads panel, and view is checked
            // again because the rider may have changed tabs between the two replies.
            if (lists && !lists->uploads.empty()) {
                auto list = std::make_shared<WorkoutList>(std::move(lists->uploads));
                if (WorkoutsScroll* scroll = me->workoutsScroll.Get()) scroll->Setup(list);
                return;
            }
            APIManager* client = APIManager::instance;
            if (!client) return;
            client->Call<std::shared_ptr<APIDef::StaticDataPhrases>>(
                "user/static-data", std::nullopt,
                [self](std::shared_ptr<APIDef::StaticDataPhrases> phrases) {
                    Cat9Manager* m = self.Get();
                    if (!m || m->view != 2) return;
                    if (Text* t = m->uploadsAddressTxt.Get())
                        t->text = phrases && phrases->urls ? phrases->urls->workouts_email : "";
                    m->ShowPanel(m->noUploadsPanel, true);
                },
                [self](const std::string& error, const std::string&) {
                    Log::Warning("Cat9Manager: the upload address did not load: " + error);
                    Cat9Manager* m = self.Get();
                    if (m && m->view == 2) m->ShowPanel(m->noUploadsPanel, true);
                });
        },
        [](const std::string& error, const std::string&) {
            Log::Warning("Cat9Manager: the uploaded workouts did not load: " + error);
        });
}

// --- Deleting an upload --------------------------------------------------------------------------

void Cat9Manager::DeleteUploadedWorkout(const std::string& id) {
    StartCoroutine(deleteWorkout(id), "DeleteUploadedWorkout");
}

// The id is taken by value because the coroutine can go on after its caller has returned; a
// reference to the caller's string could then dangle.
Routine Cat9Manager::deleteWorkout(std::string id) {
    const auto path = EventInfo::WorkoutPath(id);
    if (!path) co_return;
    WaitOverlay(true);
    auto request = WebDelete::Request(*this, *path);
    if (!request) {
        Log::Error("There was an error!");
        WaitOverlay(false);
        co_return;
    }
    // The session's two headers and no others.
    std::erase_if(request->headers, [](const auto& header) {
        return header.first != "uuid" && header.first != "token";
    });
    Log::Info("Cat9Manager: DELETE " + request->url);
    auto exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(*request));
    co_await exchange;
    // A reference into exchange, which must therefore stay alive until the answer has been read.
    const HttpResponse& response = exchange.Response();
    // Without a reply the page stays as it is. Once the server has answered, even with a refusal,
    // the home is loaded again through the tab held in view.
    if (!response.error.empty() || response.status == 0) {
        Log::Error("There was an error!");
        Log::Warning("Cat9Manager: " +
                     (response.error.empty() ? std::string("no reply") : response.error));
    } else {
        std::string why;
        if (WebDelete::Read(response, &why) == WebDelete::Outcome::Deleted)
            Log::Info("Deleted succesfully!");
        else
            // The page comes again from the server, so a workout it kept shows again.
            Log::Warning("Cat9Manager: the workout was not deleted: " + why);
        OpenCatHome();
    }
    // Both branches meet here, so the overlay raised before the request comes down whether or not
    // the server replied.
    WaitOverlay(false);
}

}  // namespace nolvi
