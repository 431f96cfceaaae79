/*
 * Keeps the link state of three training services in step with the server and lets the rider link
 * or unlink each one. A check stores a connected flag and one address per service; that address is
 * the page to open while the service is unlinked and the API call that removes the link while it
 * is linked, so flag and address have to be replaced together. An opened page reports nothing back
 * here, which is why the state is read again when the app regains focus. A coach link may not
 * outlive the TrainingPeaks link, and several replies enforce that.
 */
#include <memory>
#include <string>

#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/records/AccountRecords.h"
#include "home/Cat2Home.h"
#include "home/Cat9Manager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace nolvi {

// The connected services: Strava, TrainingPeaks and a TrainingPeaks coach.

namespace {

using Reply = std::shared_ptr<APIDef::ServiceConnected>;

// The label names what a click will do, not the present state.
const char* Label(bool connected) {
    return connected ? "DISCONNECT" : "CONNECT";
}

void SetLabel(const Ref<Text>& label, bool connected) {
    if (Text* t = label.Get()) t->text = Label(connected);
}

// Gives an empty text when the manager, its stack or the current page is absent, so a comparison
// with a key such as "3-2" simply fails.
std::string CurrentPageKey(PageManager* pm) {
    if (!pm || !pm->PageStackManagement) return "";
    MAPage* page = pm->PageStackManagement->CurrentPage();
    return page ? page->Key() : "";
}

// The address as it may be logged: scheme, host and path, without the query that may carry a
// one-time code.
std::string WithoutQuery(const std::string& address) {
    if (const auto parsed = url::Parse(address)) return parsed->Origin() + parsed->path;
    // An address that does not parse is cut at the first ? or #: "a/b?code=1" becomes "a/b". With
    // neither character the cut is npos, and substr returns the whole text.
    const auto cut = address.find_first_of("?#");
    return address.substr(0, cut);
}

}  // namespace

// Starts all three checks, whose replies are independent of each other. An error or a reply
// without a record leaves the stored Strava flag, address and label as they were.
void Cat3Manager::CheckStrava() {
    CheckTP();
    CheckTPCoach();
    auto* api = APIManager::instance;
    if (!api) return;
    // The callback holds a Ref instead of the raw pointer, and drops a reply that arrives when
    // Get() no longer finds the manager.
    Ref<Cat3Manager> self(this);
    api->Call<Reply>(
        "user/has-strava", std::nullopt,
        [self](Reply reply) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            if (!reply) {
                Log::Warning("Cat3Manager: the Strava link state came without a record");
                return;
            }
            me->stravaConnected = reply->connected;
            me->stravaUrl = reply->url;
            SetLabel(me->stravaButtonLabel, reply->connected);
            auto& settings = me->GetEngine().GetPlatform().settings;
            // The upload switch gets its default of on only while no choice is stored. A stored 0
            // counts as a key, so a rider who switched uploads off keeps them off.
            if (reply->connected && settings && !settings->HasKey(kStravaUploadKey)) {
                settings->SetInt(kStravaUploadKey, 1);
                settings->Save();
            }
        },
        [](const std::string& error, const std::string&) {
            Log::Warning("Cat3Manager: the Strava link state is unknown: " + error);
        });
}

void Cat3Manager::CheckTP() {
    auto* api = APIManager::instance;
    if (!api) return;
    // Unknown until this check has its reply. After an error or an empty reply it stays false, so
    // CheckTPCoach does not remove a coach link on the strength of an old tpConnected.
    tpStateKnown = false;
    Ref<Cat3Manager> self(this);
    api->Call<Reply>(
        "user/has-training-peaks", std::nullopt,
        [self](Reply reply) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            if (!reply) {
                Log::Warning("Cat3Manager: the TrainingPeaks link state came without a record");
                return;
            }
            me->tpConnected = reply->connected;
            me->tpUrl = reply->url;
            me->tpStateKnown = true;
            SetLabel(me->tpButtonLabel, reply->connected);
            // The coach button can be used only while TrainingPeaks itself is linked.
            if (Button* coach = me->tpCoachButton.Get()) coach->interactable = reply->connected;
            PageManager* pm = me->Pages();
            Cat2Home* home = pm ? pm->cat2Home.Get() : nullptr;
            auto connect = home ? home->TPConnectBtn.lock() : nullptr;
            if (!reply->connected) {
                if (connect) connect->SetActive(true);
                // Handles the coach reply having come first: it stored tpCoachConnected as true
                // but could not act, because tpStateKnown was still false. In the opposite order
                // the test at the end of CheckTPCoach does the removal.
                if (me->tpCoachConnected) me->RemoveTPCoach();
                return;
            }
            // A connect button still showing on page 9-0 means the link is new to that page, so
            // its workouts are fetched again. This must be tested before the button is hidden
            // below; the next check then finds it hidden and reloads nothing.
            if (connect && connect->ActiveSelf() && CurrentPageKey(pm) == "9-0") {
                if (Cat9Manager* workouts = pm->Cat9Manager.Get()) {
                    if (workouts->view == 1) workouts->GetUpcomingWorkouts();
                    workouts->GetFeaturedWorkouts();
                }
            }
            if (connect) connect->SetActive(false);
        },
        [](const std::string& error, const std::string&) {
            Log::Warning("Cat3Manager: the TrainingPeaks link state is unknown: " + error);
        });
}

void Cat3Manager::CheckTPCoach() {
    auto* api = APIManager::instance;
    if (!api) return;
    Ref<Cat3Manager> self(this);
    api->Call<Reply>(
        "user/has-training-peaks-coach", std::nullopt,
        [self](Reply reply) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            if (!reply) {
                Log::Warning("Cat3Manager: the coach link state came without a record");
                return;
            }
            // Flag and address are stored before the test below, because RemoveTPCoach calls
            // whatever address is held at that moment.
            me->tpCoachConnected = reply->connected;
            me->tpCoachUrl = reply->url;
            SetLabel(me->tpCoachButtonLabel, reply->connected);
            // The replies come in any order: a coach link without TrainingPeaks goes whichever
            // of the two came last.
            if (reply->connected && me->tpStateKnown && !me->tpConnected) me->RemoveTPCoach();
        },
        [](const std::string& error, const std::string&) {
            Log::Warning("Cat3Manager: the coach link state is unknown: " + error);
        });
}

// --- Buttons -----------------------------------------------------------------------------------

void Cat3Manager::StravaButtonClick() {
    if (stravaConnected)
        RemoveStrava();
    else
        AddStrava();
}

void Cat3Manager::TPButtonClicked() {
    if (tpConnected)
        RemoveTP();
    else
        AddTP();
}

void Cat3Manager::TPCoachButtonClicked() {
    if (tpCoachConnected)
        RemoveTPCoach();
    else
        AddTPCoach();
}

void Cat3Manager::AddStrava() {
    // While no address is held there is nothing to open, and the click has no effect.
    if (stravaUrl.empty()) return;
    Log::Info("Strava link page: " + WithoutQuery(stravaUrl));
    if (PageManager* pm = Pages()) pm->OpenUrl(stravaUrl);
}

void Cat3Manager::AddTP() {
    if (tpUrl.empty()) return;
    if (PageManager* pm = Pages()) pm->OpenUrl(tpUrl);
}

void Cat3Manager::AddTPCoach() {
    if (tpCoachUrl.empty()) return;
    if (PageManager* pm = Pages()) pm->OpenUrl(tpCoachUrl);
}

// --- Removing a link ---------------------------------------------------------------------------

namespace {

// The removal address goes out with the session headers, so it must be the web API's own.
bool OnApiOrigin(const std::string& address) {
    // Only full URLs are compared by origin; other addresses pass as they are. A full URL is
    // refused when there is no client or no current API to compare it with.
    if (!APIManager::IsFullUrl(address)) return true;
    auto* api = APIManager::instance;
    const auto base = api ? api->CurrentAPI() : std::nullopt;
    return base && url::SameOrigin(address, *base);
}

}  // namespace

// Calls the removal address and hands the reply to `apply`, which stores the new state. `then` is
// optional and runs only after a reply with a record, so it can rely on what `apply` stored. An
// error or an empty reply leaves the stored state untouched.
void Cat3Manager::RemoveLink(
    const std::string& address, const std::string& service,
    std::function<void(Cat3Manager&, const APIDef::ServiceConnected&)> apply,
    std::function<void(Cat3Manager&)> then) {
    if (address.empty()) return;
    if (!OnApiOrigin(address)) {
        Log::Warning("Cat3Manager: the " + service +
                     " removal address is not on the web API: " + WithoutQuery(address));
        return;
    }
    auto* api = APIManager::instance;
    PageManager* pm = Pages();
    if (!api) return;
    // The overlay goes up only after the last early return, since nothing but the callbacks below
    // takes it down.
    if (pm) pm->Wait(true);
    Ref<Cat3Manager> self(this);
    api->Call<Reply>(
        address, std::nullopt,
        [self, apply, then](Reply reply) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            if (reply) apply(*me, *reply);
            if (PageManager* p = me->Pages()) p->Wait(false);
            // After the overlay is down, so that a follow-up removal keeps its own.
            if (reply && then) then(*me);
        },
        [self, service](const std::string& error, const std::string&) {
            Log::Warning("Cat3Manager: the " + service + " link was not removed: " + error);
            if (Cat3Manager* me = self.Get())
                if (PageManager* p = me->Pages()) p->Wait(false);
        });
}

void Cat3Manager::RemoveStrava() {
    // The removal reply has the same record type as the check, so it also brings the address for
    // the next click, which will be a linking one if the service is now unlinked.
    RemoveLink(stravaUrl, "Strava", [](Cat3Manager& me, const APIDef::ServiceConnected& state) {
        me.stravaConnected = state.connected;
        me.stravaUrl = state.url;
        SetLabel(me.stravaButtonLabel, state.connected);
    });
}

void Cat3Manager::RemoveTP() {
    RemoveLink(
        tpUrl, "TrainingPeaks",
        [](Cat3Manager& me, const APIDef::ServiceConnected& state) {
            me.tpConnected = state.connected;
            me.tpUrl = state.url;
            SetLabel(me.tpButtonLabel, state.connected);
            if (Button* coach = me.tpCoachButton.Get()) coach->interactable = state.connected;
        },
        [](Cat3Manager& me) {
            // Reads the flag that the first function has just stored. With tpConnected now false
            // and tpCoachConnected true, the coach link is removed as well; if the server still
            // reports TrainingPeaks as linked, the coach stays.
            if (!me.tpConnected && me.tpCoachConnected) me.RemoveTPCoach();
        });
}

void Cat3Manager::RemoveTPCoach() {
    // Runs from the coach button and also from the replies of CheckTP, CheckTPCoach and RemoveTP,
    // so it can start without a click.
    RemoveLink(tpCoachUrl, "coach", [](Cat3Manager& me, const APIDef::ServiceConnected& state) {
        me.tpCoachConnected = state.connected;
        me.tpCoachUrl = state.url;
        SetLabel(me.tpCoachButtonLabel, state.connected);
    });
}

// --- Upload switches ---------------------------------------------------------------------------

void Cat3Manager::OnConnectedPageOpen() {
    auto& settings = GetEngine().GetPlatform().settings;
    if (!settings) return;
    // Logged before the defaults are written, so a 0 here means either switched off or never
    // stored.
    Log::Info("tp_autouploadactivities: " + std::to_string(settings->GetInt(kTPUploadKey, 0)));
    // A missing key becomes 1 and a stored 0 stays 0, so each switch starts as on and later keeps
    // the rider's choice.
    for (const char* key : {kStravaUploadKey, kTPUploadKey})
        if (!settings->HasKey(key)) settings->SetInt(key, 1);
    settings->Save();
    // Set without notification, so that showing the stored value is not taken for a change made by
    // the rider.
    if (Toggle* t = StravaAutoUploadToggle.Get())
        t->SetIsOnWithoutNotify(settings->GetInt(kStravaUploadKey, 1) != 0);
    if (Toggle* t = TPAutoUploadToggle.Get())
        t->SetIsOnWithoutNotify(settings->GetInt(kTPUploadKey, 1) != 0);
}

void Cat3Manager::OnStravaUploadToggleChange() {
    auto& settings = GetEngine().GetPlatform().settings;
    const Toggle* t = StravaAutoUploadToggle.Get();
    if (!settings || !t) return;
    // Off is stored as 0 and the key is not removed. Without the key, CheckStrava and
    // OnConnectedPageOpen would switch uploads on again.
    settings->SetInt(kStravaUploadKey, t->IsOn() ? 1 : 0);
    settings->Save();
}

void Cat3Manager::OnTPUploadToggleChange() {
    auto& settings = GetEngine().GetPlatform().settings;
    const Toggle* t = TPAutoUploadToggle.Get();
    if (!settings || !t) return;
    settings->SetInt(kTPUploadKey, t->IsOn() ? 1 : 0);
    settings->Save();
}

// --- Return to the app -------------------------------------------------------------------------

void Cat3Manager::OnFocusChanged(bool focused) {
    if (!focused) return;
    const std::string page = CurrentPageKey(Pages());
    // Only the two pages that show link state ask again. CheckStrava is enough here, as it starts
    // the TrainingPeaks and coach checks too.
    if (page == "3-2" || page == "9-0") CheckStrava();
}

}  // namespace nolvi
