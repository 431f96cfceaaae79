/*
 * Fills a recycling list with the rider's past rides and runs the actions on each row. Setup
 * stores the rides and makes one item per ride; the list then calls Bind, which pairs the row node
 * with a holder, fills its texts and wires its buttons. A press resolves the item to a ride
 * through RideAt, then opens a popup, calls the web API or starts a routine. Items hold positions
 * in the ride list, so the two must change together, which is why a delete rebuilds both. The
 * e-mail state of a ride is kept in the settings under its id.
 */
#include "backend/ActivitiesScroll.h"

#include <algorithm>
#include <cmath>

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/SessionDelete.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/Record.h"
#include "platform/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"

namespace nolvi::OptimizedScrollViews::Activities {

namespace {

constexpr const char* kReenableMail = "ReenableMail";
// The device's default date-and-time form: its short date and its long time.
constexpr const char* kStartPattern = "dd/MM/yyyy HH:mm:ss";

// A missing node and a node without the component both give an empty Ref, so CollectViews can test
// each part the same way.
template <class T>
Ref<T> PartAt(Node& row, const char* path) {
    Node* node = row.Find(path);
    return Ref<T>(node ? node->GetComponent<T>() : nullptr);
}

// Only the envelope's status is read of an e-mail send's reply.
struct MailReply {
    // Starts at 0, which emailSend counts as a failure, so a reply that leaves it unset is not
    // taken for a sent mail.
    int status = 0;
    std::string message;
    NOLVI_RECORD_LENIENT();
    NOLVI_RECORD(MailReply, status, message);
};

Settings* Store(const Component& c) {
    return c.GetEngine().GetPlatform().settings.get();
}

// The result still belongs to the login manager and is null without a manager or a logged-in user.
// Read it at once rather than keeping it across a wait.
const LoginManager::UserInfo* Session() {
    LoginManager* login = LoginManager::instance;
    return login && login->loggedInUserInfo ? login->loggedInUserInfo.get() : nullptr;
}

// The popups of the list: no name, no loading indicator, the default body height.
void Popup(const std::string& text) {
    if (PageManager* pm = PageManager::instance)
        pm->ShowCustomPopup("", text,
                            {PageManager::CustomPopupButton("OK", std::function<void()>(), true)});
}

void ShowWait(bool visible) {
    if (PageManager* pm = PageManager::instance) pm->Wait(visible);
}

// A refused id never reaches a path, a query or a settings key.
bool CheckId(const APIDef::Activities& ride, const char* action) {
    if (ActivitiesScroll::IsValidId(ride.id)) return true;
    Log::Warning(std::string("ActivitiesScroll: ") + action + " refused: the ride id is no number");
    return false;
}

}  // namespace

// What differs between the two upload services, so that SendUpload can serve both. The path ends
// in "id=" because the ride id is appended to it directly.
struct ActivitiesScroll::Upload {
    const char* path;
    bool (*connected)(const Cat3Manager&);
    const char* success;
    const char* notConnected;
};

// Compares with '0' and '9' directly, so the result does not depend on the locale. "4821" passes;
// an empty id, "-5", "12a" and any id of 21 characters fail.
bool ActivitiesScroll::IsValidId(const std::string& id) {
    return !id.empty() && id.size() <= 20 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Looks up only what is still missing, so calling it on every bind costs little once the row is
// complete. The result leaves out bannerImg and the two unit captions: a row without them is still
// filled.
bool ActivityItemHolder::CollectViews(Node& row) {
    if (!nameTxt) nameTxt = PartAt<Text>(row, "InfoPanel/name");
    if (!startTxt) startTxt = PartAt<Text>(row, "InfoPanel/info");
    if (!bannerImg) bannerImg = PartAt<WebImage>(row, "mask/Image");
    if (!distanceTxt) distanceTxt = PartAt<Text>(row, "InfoPanel/Grid/Distance");
    if (!elevTxt) elevTxt = PartAt<Text>(row, "InfoPanel/Grid/Elevation");
    if (!wattTxt) wattTxt = PartAt<Text>(row, "InfoPanel/Grid/PowerRatio");
    if (!detailsBtn) detailsBtn = PartAt<Button>(row, "mask/GetDetailsBtn");
    if (!mailSend) mailSend = PartAt<Button>(row, "mask/SendToEmailBtn");
    if (!Alive(mailSending))
        if (Node* mark = row.Find("mask/SendingToEmail")) mailSending = mark->Weak();
    if (!mailSent) mailSent = PartAt<Button>(row, "mask/SentToEmail");
    if (!deleteBtn) deleteBtn = PartAt<Button>(row, "mask/deleteBtn");
    if (!sendBtn) sendBtn = PartAt<Button>(row, "mask/sendpopup");
    if (!distanceUnit) distanceUnit = PartAt<Text>(row, "InfoPanel/Grid/DistanceUnit");
    if (!elevUnit) elevUnit = PartAt<Text>(row, "InfoPanel/Grid/ElevationUnit");
    return nameTxt && startTxt && distanceTxt && elevTxt && wattTxt && detailsBtn && mailSend &&
           Alive(mailSending) && mailSent && deleteBtn && sendBtn;
}

// Looks the list up on first use and keeps it, so Setup may run before Awake. Null when the node
// has no such component, hence the checks in the callers.
RecyclingList* ActivitiesScroll::List() {
    if (!list) list = GetNode().GetComponent<RecyclingList>();
    return list.Get();
}

// Chosen at the moment a routine starts. When the account manager is missing or not active, the
// routine runs on this component instead.
Component& ActivitiesScroll::LongOwner() {
    PageManager* pm = PageManager::instance;
    Cat3Manager* account = pm ? pm->cat3Manager.Get() : nullptr;
    if (account && account->IsActiveAndEnabled()) return *account;
    return *this;
}

void ActivitiesScroll::Awake() {
    Ref<ActivitiesScroll> self(this);
    // The list holds this callback, so it captures a reference that is checked on each call
    // instead of a bare this.
    if (RecyclingList* l = List())
        l->bind = [self](Node& row, int index) {
            if (ActivitiesScroll* scroll = self.Get()) scroll->Bind(row, index);
        };
}

// --- The rides -----------------------------------------------------------------------------------

void ActivitiesScroll::Setup(const std::vector<std::shared_ptr<APIDef::Activities>>& activities) {
    // Clear empties parameters.ActivitiesList before the new rides are copied in, so the argument
    // must not be that same vector. DeleteActivity takes a copy for this reason.
    Clear();
    parameters.ActivitiesList = activities;
    AddItems();
}

void ActivitiesScroll::Clear() {
    parameters.ActivitiesList.clear();
    Data.clear();
    if (RecyclingList* l = List()) l->SetCount(0);
}

void ActivitiesScroll::AddItems() {
    // Expects Data to be empty, as both callers leave it after Clear. Three rides then give items
    // with index 0, 1 and 2; items left over from before would be pushed behind the new ones and
    // counted as rows too.
    for (int i = 0; i < static_cast<int>(parameters.ActivitiesList.size()); ++i)
        Data.insert(Data.begin() + i, ActivityItem{i});
    if (RecyclingList* l = List()) l->SetCount(static_cast<int>(Data.size()));
}

std::shared_ptr<APIDef::Activities> ActivitiesScroll::RideAt(int itemIndex) const {
    // Both steps are range-checked: first the item in Data, then the ride it points at. Button
    // handlers keep an item number from the time of binding, and the list may have shrunk since.
    if (itemIndex < 0 || itemIndex >= static_cast<int>(Data.size())) return nullptr;
    const int ride = Data[static_cast<std::size_t>(itemIndex)].index;
    if (ride < 0 || ride >= static_cast<int>(parameters.ActivitiesList.size())) return nullptr;
    return parameters.ActivitiesList[static_cast<std::size_t>(ride)];
}

// --- The rows ------------------------------------------------------------------------------------

ActivityItemHolder& ActivitiesScroll::CreateViewsHolder(Node& row, int itemIndex) {
    // Each holder is allocated on its own, so the returned reference stays valid when the vector
    // grows and moves its pointers.
    auto& holder = *holders.emplace_back(std::make_shared<ActivityItemHolder>(row));
    holder.itemIndex = itemIndex;
    return holder;
}

// The list reuses row nodes, so a holder is found by the address of its node, not by item. A row
// that showed item 2 and now gets item 9 keeps its holder and collected parts; only itemIndex
// changes. A holder whose node is gone locks to null and matches no row.
void ActivitiesScroll::Bind(Node& row, int index) {
    ActivityItemHolder* holder = nullptr;
    for (const auto& h : holders)
        if (h->root.lock().get() == &row) holder = h.get();
    if (!holder)
        holder = &CreateViewsHolder(row, index);
    else
        holder->itemIndex = index;
    // A row with a required part missing is left unfilled, and the lookup is tried again at its
    // next bind.
    if (holder->CollectViews(row)) UpdateViewsHolder(*holder);
}

// Shows exactly one of the three marks for the states 0 to 2. With kSent the send button and the
// sending mark are hidden and the sent button shows; a value outside the range would hide all
// three.
void ActivitiesScroll::changeSendMailIcon(ActivityItemHolder& holder, int state) {
    if (Button* b = holder.mailSend.Get()) b->GetNode().SetActive(state == kNotSent);
    if (auto mark = holder.mailSending.lock()) mark->SetActive(state == kSending);
    if (Button* b = holder.mailSent.Get()) b->GetNode().SetActive(state == kSent);
}

void ActivitiesScroll::UpdateViewsHolder(ActivityItemHolder& holder) {
    const int item = holder.itemIndex;
    const auto ride = RideAt(item);
    if (!ride) return;
    const APIDef::Activities& r = *ride;
    // Set on every fill, because a running emailSend compares it with its own id before touching
    // the icons of this row.
    holder.rideId = r.id;
    if (Text* t = holder.nameTxt.Get()) t->text = r.road ? r.road->label : "";
    if (Text* t = holder.startTxt.Get()) {
        const std::string start =
            r.start ? NolviUtils::FormatLocal(static_cast<double>(r.start->unix), kStartPattern)
                    : "";
        t->text = start + ", " + std::to_string(r.minutes) + " min";
    }
    if (Text* t = holder.distanceTxt.Get())
        t->text = PageManagerUnits::GetKMDistanceStringFromMeters(static_cast<float>(r.distance),
                                                                  false, 1);
    if (Text* t = holder.elevTxt.Get())
        t->text = PageManagerUnits::GetMeterDistanceStringFromMeters(static_cast<float>(r.climbed),
                                                                     false, 0);
    const bool imperial = PageManagerUnits::IsImperial();
    if (Text* t = holder.distanceUnit.Get()) t->text = imperial ? "mi" : "km";
    if (Text* t = holder.elevUnit.Get()) t->text = imperial ? "ft climbed" : "m climbed";
    // Rounds to the nearest whole number, halves away from zero: 187.5 is shown as 188.
    if (Text* t = holder.wattTxt.Get())
        t->text = std::to_string(static_cast<long long>(std::lround(r.avg_power)));

    // A ride whose id is no number has no stored state: it shows as not sent.
    int state = kNotSent;
    // The default 0 equals kNotSent, so a ride with no stored entry shows the send button.
    if (Settings* s = Store(*this); s && IsValidId(r.id)) state = s->GetInt(MailKey(r.id), 0);
    changeSendMailIcon(holder, state);

    // The caller passes a plain reference. The owning pointer is looked up here so that the mail
    // handler can hold a weak one.
    std::shared_ptr<ActivityItemHolder> shared;
    for (const auto& h : holders)
        if (h.get() == &holder) shared = h;
    Ref<ActivitiesScroll> self(this);
    // Old handlers must go first: a reused row would otherwise act on its former ride as well as
    // the new one. The button is enabled again because an action on the former ride may have left
    // it disabled.
    const auto wire = [](const Ref<Button>& ref, std::function<void()> fn) {
        Button* b = ref.Get();
        if (!b) return;
        b->onClick.RemoveAll();
        b->interactable = true;
        b->onClick.Add(std::move(fn));
    };
    Ref<Button> details = holder.detailsBtn;
    wire(holder.detailsBtn, [self, item, details] {
        if (ActivitiesScroll* me = self.Get())
            me->getActivityDetails(me->RideAt(item), details.Get());
    });
    std::weak_ptr<ActivityItemHolder> weak = shared;
    // Captures the item number and resolves the ride when pressed. The holder is held weakly, so
    // the handler on the button does not keep the row's holder alive.
    const auto mail = [self, item, weak] {
        if (ActivitiesScroll* me = self.Get()) me->StartEmail(item, weak.lock());
    };
    wire(holder.mailSend, mail);
    // The sent mark is a button too; pressing it sends the mail once more.
    wire(holder.mailSent, mail);
    wire(holder.deleteBtn, [self, item] {
        if (ActivitiesScroll* me = self.Get()) me->ShowDeletePopup(me->RideAt(item));
    });
    wire(holder.sendBtn, [self, item] {
        if (ActivitiesScroll* me = self.Get()) me->ShowUploadPopup(me->RideAt(item));
    });
}

// --- Summary -------------------------------------------------------------------------------------

void ActivitiesScroll::getActivityDetails(const std::shared_ptr<APIDef::Activities>& ride,
                                          Button* button) {
    APIManager* api = APIManager::instance;
    if (!ride || !api || !CheckId(*ride, "summary")) return;
    // Blocks a second press while the request runs. Both callbacks enable the button again,
    // through a Ref, since the row may be gone by then.
    if (button) button->interactable = false;
    Ref<Button> btn(button);
    api->Call<std::shared_ptr<APIDef::SummaryRideInfo>>(
        "activity/get/" + ride->id + "?info=1", std::nullopt,
        [btn, ride](std::shared_ptr<APIDef::SummaryRideInfo> summary) {
            if (PageManager* pm = PageManager::instance) {
                // The page is opened first, then the summary screen is shown and filled. The road
                // comes from the captured ride, which stays alive even if the list is cleared
                // before the reply.
                pm->JumpToPage("10", "1");
                if (CatXRiding* riding = pm->CatXRiding.Get()) {
                    riding->ShowSummaryScreen(ride->road);
                    riding->PopulateSummaryScreen(std::move(summary));
                }
            }
            if (Button* b = btn.Get()) b->interactable = true;
        },
        [btn](const std::string& error, const std::string&) {
            Log::Error(error);
            if (Button* b = btn.Get()) b->interactable = true;
        });
}

// --- E-mail --------------------------------------------------------------------------------------

void ActivitiesScroll::StartEmail(int itemIndex,
                                  const std::shared_ptr<ActivityItemHolder>& holder) {
    auto ride = RideAt(itemIndex);
    if (!ride) return;
    // The routine gets its own share of the ride, so clearing the list does not affect a send
    // under way.
    LongOwner().StartCoroutine(emailSend(std::move(ride), holder));
}

// Posts the ride id, waits for the reply frame by frame up to kMailLimit, then judges it. Errors
// are collected in one string: the first one found skips the later steps, and an empty string at
// the end means sent. The parameters are taken by value because the routine outlives the call that
// starts it.
Routine ActivitiesScroll::emailSend(std::shared_ptr<APIDef::Activities> ride,
                                    std::weak_ptr<ActivityItemHolder> holder) {
    if (!ride || !CheckId(*ride, "e-mail")) co_return;
    const std::string id = ride->id;
    // The row may show another ride by the time the reply comes: it is updated only while it
    // still shows this one.
    const auto update = [holder, id](int state) {
        auto h = holder.lock();
        if (h && h->rideId == id) changeSendMailIcon(*h, state);
    };
    const auto sendButton = [holder](bool on) {
        if (auto h = holder.lock())
            if (Button* b = h->mailSend.Get()) b->interactable = on;
    };
    update(kSending);
    sendButton(false);

    Engine& engine = GetEngine();
    Settings* store = engine.GetPlatform().settings.get();
    const LoginManager::UserInfo* user = Session();
    APIManager* api = APIManager::instance;
    const auto base = api ? api->CurrentAPI() : std::nullopt;
    std::string error;
    if (!base)
        error = "no web API chosen";
    else if (!user)
        error = "not logged in";
    HttpResponse response;
    if (error.empty()) {
        HttpRequest request;
        request.method = "POST";
        request.url = *base + "activity/send-to-email";
        request.form = {{"id", id}};
        request.headers = {{"uuid", user->uuid}, {"token", user->token}};
        auto exchange = HttpExchange(engine.GetPlatform().http, std::move(request));
        double waited = 0;
        // Adds up frame times, so the limit is checked once per frame: at 0.02 s a frame it is
        // reached after about 500 frames. Done is tested again below because the reply may arrive
        // in the last frame.
        while (!exchange.Done() && waited < kMailLimit) {
            co_await NextFrame();
            waited += engine.GetClock().DeltaTime();
        }
        // An exchange left unanswered is cancelled as it goes out of scope.
        if (!exchange.Done()) {
            error = "no reply within 10 s";
        } else {
            response = exchange.Response();
        }
    }
    if (error.empty()) {
        MailReply reply;
        std::string why;
        // The checks run from the outside in: transport, HTTP status, readable body, then the
        // status inside the envelope. An HTTP 200 whose envelope says 500 still fails, as "500"
        // followed by its message.
        if (!response.error.empty())
            error = response.error;
        else if (response.status < 200 || response.status >= 300)
            error = "HTTP " + std::to_string(response.status);
        else if (!TryParseRecord(response.body, reply, &why))
            error = "unreadable reply: " + why;
        else if (reply.status != 200 && reply.status != 201)
            error = std::to_string(reply.status) + " " + reply.message;
    }
    if (error.empty()) {
        update(kSent);
        // Stored even when the row has moved on to another ride, so the sent mark appears the next
        // time this ride is bound. A failure stores nothing and leaves an earlier kSent in place.
        if (store) {
            store->SetInt(MailKey(id), kSent);
            store->Save();
        }
    } else {
        update(kNotSent);
        Log::Warning("Sending activity email returned an error: " + error);
    }
    // Reached after success and failure alike, so the button does not stay disabled.
    co_await Wait(kMailReenable);
    sendButton(true);
}

// --- Delete --------------------------------------------------------------------------------------

void ActivitiesScroll::ShowDeletePopup(const std::shared_ptr<APIDef::Activities>& ride) {
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    // The YES handler keeps the ride itself, not its row number, so a list refilled while the
    // question is open cannot turn the answer onto another ride.
    Ref<ActivitiesScroll> self(this);
    pm->ShowCustomPopup("", "Are you sure you want to delete this activity?",
                        {PageManager::CustomPopupButton(
                             "YES",
                             [self, ride] {
                                 if (ActivitiesScroll* me = self.Get())
                                     me->StartCoroutine(me->DeleteActivity(ride));
                             },
                             true),
                         PageManager::CustomPopupButton("NO", std::function<void()>(), true)});
}

// Removes the ride on the server first and from the list only after that succeeded. Each way out
// after ShowWait(true) must hide the indicator again.
Routine ActivitiesScroll::DeleteActivity(std::shared_ptr<APIDef::Activities> ride) {
    if (!ride || !CheckId(*ride, "delete")) co_return;
    ShowWait(true);
    auto request =
        SessionDeleteRequest(*this, "activity/" + ride->id, kDeleteTimeout, "ActivitiesScroll");
    // Without a request there is nothing to send, so the list stays as it is.
    if (!request) {
        ShowWait(false);
        co_return;
    }
    co_await Wait(kActionDelay);
    auto exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(*request));
    co_await exchange;
    std::string failure;
    if (SessionDeleteSucceeded(exchange.Response(), &failure)) {
        auto& rides = parameters.ActivitiesList;
        // Compares pointers, not ids: if the list was refilled with new objects during the
        // request, nothing matches and nothing is removed.
        rides.erase(std::remove(rides.begin(), rides.end(), ride), rides.end());
        // Clear empties the member, so the remaining rides are saved first. AddItems then numbers
        // them afresh: removing the second of four rides leaves items 0, 1 and 2 without a gap.
        const auto copy = rides;
        Clear();
        parameters.ActivitiesList = copy;
        AddItems();
    } else {
        Log::Warning("ActivitiesScroll: the ride was not deleted: " + failure);
    }
    ShowWait(false);
}

// --- Uploads -------------------------------------------------------------------------------------

void ActivitiesScroll::ShowUploadPopup(const std::shared_ptr<APIDef::Activities>& ride) {
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    Ref<ActivitiesScroll> self(this);
    // Builds the press handler for either service, so both buttons share the check that this
    // component still exists.
    const auto start = [self, ride](bool strava) {
        return [self, ride, strava] {
            if (ActivitiesScroll* me = self.Get())
                me->StartCoroutine(strava ? me->SendStrava(ride) : me->SendTP(ride));
        };
    };
    pm->ShowCustomPopup("", "Upload activity to connected Apps",
                        {PageManager::CustomPopupButton("STRAVA", start(true), true),
                         PageManager::CustomPopupButton("TRAINING PEAKS", start(false), true),
                         PageManager::CustomPopupButton("CANCEL", std::function<void()>(), true)});
}

Routine ActivitiesScroll::SendStrava(std::shared_ptr<APIDef::Activities> ride) {
    // Must be static: SendUpload keeps a reference to it across its waits, while this function
    // returns at once and a plain local would be gone.
    static constexpr Upload kStrava{
        "activity/strava-upload?id=", [](const Cat3Manager& a) { return a.stravaConnected; },
        "Activity was successfully sent to STRAVA",
        "You need to connect your Strava account first"};
    return SendUpload(std::move(ride), kStrava);
}

Routine ActivitiesScroll::SendTP(std::shared_ptr<APIDef::Activities> ride) {
    static constexpr Upload kTrainingPeaks{
        "activity/tp-upload?id=", [](const Cat3Manager& a) { return a.tpConnected; },
        "Activity was successfully sent to TRAINING PEAKS",
        "You need to connect your Training Peaks account first"};
    return SendUpload(std::move(ride), kTrainingPeaks);
}

Routine ActivitiesScroll::SendUpload(std::shared_ptr<APIDef::Activities> ride,
                                     const Upload& upload) {
    if (!ride || !CheckId(*ride, "upload")) co_return;
    co_await Wait(kActionDelay);
    PageManager* pm = PageManager::instance;
    const Cat3Manager* account = pm ? pm->cat3Manager.Get() : nullptr;
    // Asked when the upload is about to start, so it sees the current connection state. A missing
    // account manager is answered like an unconnected account.
    if (!account || !upload.connected(*account)) {
        Popup(upload.notConnected);
        co_return;
    }
    APIManager* api = APIManager::instance;
    if (!api) co_return;
    // From here the indicator is hidden by the callbacks alone, one for each outcome. Returns
    // placed after this line would have to hide it themselves.
    ShowWait(true);
    const std::string success = upload.success;
    // For ride id 42 and the first service the path becomes
    // "activity/strava-upload?id=42&upload=1". The summary in the reply is ignored; its arrival
    // counts as success.
    api->Call<std::shared_ptr<APIDef::SummaryRideInfo>>(
        std::string(upload.path) + ride->id + "&upload=1", std::nullopt,
        [success](std::shared_ptr<APIDef::SummaryRideInfo>) {
            Popup(success);
            ShowWait(false);
        },
        [](const std::string& error, const std::string&) {
            Popup(error);
            ShowWait(false);
        });
}

}  // namespace nolvi::OptimizedScrollViews::Activities
