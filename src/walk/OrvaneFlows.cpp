/*
 * Takes a rider's road through the Orvane pages: the library is opened from the side panel and
 * sorted, the road is edited and shared, and another road is imported by its code. Frame polls one
 * stage at a time. Wait stages read the page and the Cat8Manager until a result shows, and Hold
 * stages pause and then make the tap that leads on, so a tap that is not taken is repeated until
 * the stage's deadline. The count of own roads, the library size and the share code are recorded
 * at fixed points because later stages or the final fact need them.
 */
#include "walk/OrvaneFlows.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/DeepLinkingManager.h"
#include "app/MenuButton.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/LoginManager.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat8Manager.h"
#include "roads_events/EventInfo.h"
#include "roads_events/KeptRowsList.h"
#include "walk/Demo.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// A sort, a popup or a typed field needs only a glance.
constexpr double kGlance = 0.6;
// WaitSaved compares this text in full, so it must differ from the road's starting description;
// otherwise that stage would pass without a save.
constexpr const char* kEditedDescription =
    "Up the cliff road to the lighthouse and back down along the harbour wall.";

Cat8Manager* OrvanePages() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->Cat8Manager.Get() : nullptr;
}

// Also requires the wait screen to be hidden, so a page that has arrived but is still loading does
// not count as settled.
bool SettledOn(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key && !Shown(pm->waitScreen);
}

// Paths start below the page manager's node, such as "Pages/8-0/UploadButton". Null also stands
// for hidden, which is how a closed popup is recognised.
Node* Find(const std::string& path) {
    PageManager* pm = PageManager::instance;
    Node* node = pm ? pm->GetNode().Find(path) : nullptr;
    return node && node->ActiveInHierarchy() ? node : nullptr;
}

bool Tap(const std::string& path) {
    return TapOn(Find(path));
}

// Empty while no popup is up, which WaitImported reads as no answer yet.
std::string PopupText() {
    Node* message = Find("CustomPopup/Message");
    Text* text = message ? message->GetComponent<Text>() : nullptr;
    return text ? text->text : std::string();
}

// The library's rows by label, in their shown order.
std::string Labels(const Cat8Manager& orvane) {
    // The separator goes before each label but the first, so rows A and B give "A, B". Null rows
    // are skipped.
    std::string out;
    for (const auto& row : orvane.events)
        if (row) out += (out.empty() ? "" : ", ") + row->name;
    return out;
}

}  // namespace

// No value means the key belongs to another page, which an empty name could not say as clearly.
std::optional<std::string> OrvanePageName(const std::string& key) {
    if (key == "8-0") return "Orvane library";
    if (key == "8-1") return "Orvane edit";
    if (key == "8-2") return "Orvane detail";
    return std::nullopt;
}

// The library and the upload view share page 8-0, so the key cannot tell them apart and the
// container has to be tested.
bool OrvaneUploadShown() {
    const Cat8Manager* orvane = OrvanePages();
    return orvane && PageKey() == "8-0" && Shown(orvane->OR_UploadContainer);
}

// The hold must stay shorter than stageSeconds, since both run from the same moment in a Hold
// stage.
OrvaneRoadsTour::OrvaneRoadsTour(Done done, std::function<void(const std::string&)> step,
                                 double hold, int roadId, std::string importCode,
                                 double stageSeconds)
    : done_(std::move(done)),
      step_(std::move(step)),
      hold_(hold),
      roadId_(roadId),
      importCode_(std::move(importCode)),
      stageSeconds_(stageSeconds) {}

void OrvaneRoadsTour::Start() {
    PageManager* pm = PageManager::instance;
    // These are the same three objects Frame needs; testing them here gives a clear error at once
    // and not a timeout later.
    if (!pm || !OrvanePages() || !pm->sidePanel.Get()) {
        Finish("no Orvane roads pages");
        return;
    }
    // The side panel's menu button is tapped from home.
    pm->JumpToPage("2", "0");
    Next(Stage::WaitHome);
}

void OrvaneRoadsTour::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

// Sets no hold time; Frame's own helper does that for the Hold stages.
void OrvaneRoadsTour::Next(Stage stage) {
    stage_ = stage;
    deadline_ = After(stageSeconds_);
}

// Turns a road's id into its current position in the list, so it works under whatever sort is
// active. False leaves the caller in its stage to try again on the next frame.
bool OrvaneRoadsTour::TapRow(int id) {
    Cat8Manager* orvane = OrvanePages();
    auto* list = orvane ? orvane->eventsScroll.Get() : nullptr;
    auto* rows = list ? list->GetNode().GetComponent<KeptRowsList>() : nullptr;
    if (!rows) return false;
    const auto& shown = list->parameters.eventsList;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i] && shown[i]->orvaneRoadInfo && shown[i]->orvaneRoadInfo->id == id)
            return TapOn(rows->RowFor(static_cast<int>(i)));
    return false;
}

void OrvaneRoadsTour::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        // The text follows the stage that was left waiting. HoldSorted, for one, lasts past its
        // hold only when TapRow keeps failing, hence the message that the road is not in the
        // library.
        Finish(stage_ == Stage::WaitHome      ? "the home page did not come"
               : stage_ == Stage::WaitPanel   ? "the side panel did not open"
               : stage_ == Stage::WaitLibrary ? "the Orvane roads library did not load"
               : stage_ == Stage::HoldSorted
                   ? "road " + std::to_string(roadId_) + " is not in the library"
               : stage_ == Stage::WaitDetail
                   ? "road " + std::to_string(roadId_) + "'s page did not open"
               : stage_ == Stage::WaitEdit  ? "the edit page did not fill"
               : stage_ == Stage::WaitSaved ? "the edit was not saved"
               : stage_ == Stage::WaitShare ? "no share code came"
               : stage_ == Stage::WaitImported
                   ? "the road was not imported by its code " + importCode_
               : stage_ == Stage::WaitImportedRow ? "the imported road did not show in the library"
                                                  : "the Orvane roads tour stalled");
        return;
    }
    PageManager* pm = PageManager::instance;
    Cat8Manager* orvane = OrvanePages();
    SidePanel* panel = pm ? pm->sidePanel.Get() : nullptr;
    // Nothing can be done without the pages; the deadline above still ends the tour if they stay
    // away.
    if (!pm || !orvane || !panel) return;
    const auto say = [this](const std::string& text) {
        if (step_) step_("Orvane roads: " + text);
    };
    // The walk holds nothing, not even a glance.
    const double glance = std::min(hold_, kGlance);
    const auto hold = [&](double seconds, Stage then) {
        holdUntil_ = After(seconds);
        Next(then);
    };
    switch (stage_) {
        case Stage::WaitHome:
            // The panel's blocking image must be gone as well as the page settled before the menu
            // button is tapped.
            if (!SettledOn("2-0") || Shown(panel->BlockingImg)) return;
            if (TapOn(panel->menuButton.lock().get())) Next(Stage::WaitPanel);
            return;
        case Stage::WaitPanel:
            // The panel can already be flagged open while the blocking image is still up, so both
            // are tested.
            if (!panel->isOpen || Shown(panel->BlockingImg)) return;
            if (!TapOn(panel->GetNode().Find("Panel/Items/OrvaneRoads"))) return;
            say("opened from the side panel");
            Next(Stage::WaitLibrary);
            return;
        case Stage::WaitLibrary: {
            // The panel must have closed again, or it would still be in the way of the library's
            // taps.
            if (!SettledOn("8-0") || panel->isOpen || Shown(panel->BlockingImg)) return;
            // An empty library does not pass either; it ends in the message that the library did
            // not load.
            if (!orvane->libraryLoaded || orvane->events.empty()) return;
            const LoginManager* login = LoginManager::instance;
            const std::string me =
                login && login->loggedInUserInfo ? login->loggedInUserInfo->uuid : "";
            // Counted before the import, so the road added later is not part of the figure in the
            // final fact.
            ownRoads_ = 0;
            for (const auto& row : orvane->events)
                if (row && row->orvaneRoadInfo && row->orvaneRoadInfo->user_uuid == me) ++ownRoads_;
            say("library, newest first: " + Labels(*orvane));
            hold(hold_, Stage::HoldLibrary);
            return;
        }
        case Stage::HoldLibrary:
            if (now < holdUntil_) return;
            if (Tap("Pages/8-0/LibraryContainer/LengthButton")) Next(Stage::WaitSorted);
            return;
        case Stage::WaitSorted:
            // Moves on when the manager reports the new filter, not merely because the button was
            // tapped.
            if (orvane->currentFilter != 1) return;
            say("sorted by length: " + Labels(*orvane));
            hold(glance, Stage::HoldSorted);
            return;
        case Stage::HoldSorted:
            if (now < holdUntil_) return;
            if (TapRow(roadId_)) Next(Stage::WaitDetail);
            return;
        case Stage::WaitDetail:
            // The id is checked too, so details still held for another road do not pass for this
            // one.
            if (!SettledOn("8-2") || !orvane->currentM || orvane->currentM->id != roadId_) return;
            say("detail of " + NolviUtils::ToUpper(orvane->currentM->label));
            hold(glance, Stage::HoldDetail);
            return;
        case Stage::HoldDetail:
            if (now < holdUntil_) return;
            if (TapOn(orvane->editTabButton.lock().get())) Next(Stage::WaitEditTab);
            return;
        case Stage::WaitEditTab:
            if (!Shown(orvane->orEditTab)) return;
            if (Tap("Pages/8-2/EditTab/EditButton")) Next(Stage::WaitEdit);
            return;
        case Stage::WaitEdit: {
            // The page must have settled and the edited road must be the right one before its
            // description is overwritten.
            if (!SettledOn("8-1") || !orvane->currentSelectedOR ||
                orvane->currentSelectedOR->id != roadId_)
                return;
            InputField* field = orvane->OR_description.Get();
            if (!field) return;
            description_ = kEditedDescription;
            // Kept in description_ as well, for the comparison after the save.
            field->SetText(description_);
            say("edit: a new description typed");
            hold(hold_, Stage::HoldEdit);
            return;
        }
        case Stage::HoldEdit:
            if (now < holdUntil_) return;
            if (Tap("Pages/8-1/SaveButton")) Next(Stage::WaitSaved);
            return;
        case Stage::WaitSaved:
            // The tour was on 8-2 before the edit too, so the page key proves little; the new
            // description on the road's record is what shows the save went through.
            if (!SettledOn("8-2") || !orvane->currentM ||
                orvane->currentM->description != description_)
                return;
            say("saved, the road's page shows the new description");
            hold(glance, Stage::HoldSaved);
            return;
        case Stage::HoldSaved:
            if (now < holdUntil_) return;
            if (Tap("Pages/8-2/DetailTab/ShareButton")) Next(Stage::WaitShare);
            return;
        case Stage::WaitShare:
            // The popup is recognised by part of its message, so other popups do not count as the
            // share popup.
            if (Shown(pm->waitScreen) ||
                PopupText().find("Share this Orvane Road") == std::string::npos)
                return;
            // The code is taken from the clipboard, where a rider would paste it from, and kept
            // for the final fact.
            code_ = DeepLinkingManager::ClipboardText();
            say("share code " + code_ + " on the clipboard");
            hold(glance, Stage::HoldShare);
            return;
        case Stage::HoldShare:
            if (now < holdUntil_) return;
            if (Tap("CustomPopup/Buttons/OK")) Next(Stage::WaitShareClosed);
            return;
        case Stage::WaitShareClosed:
            // The popup and the blocking image must both be gone before the back button is tapped.
            if (Find("CustomPopup") || Shown(panel->BlockingImg)) return;
            if (TapOn(panel->backButton.lock().get())) Next(Stage::WaitLibraryAgain);
            return;
        case Stage::WaitLibraryAgain:
            if (!SettledOn("8-0")) return;
            if (Tap("Pages/8-0/UploadButton")) Next(Stage::WaitUpload);
            return;
        case Stage::WaitUpload: {
            InputField* field = orvane->importORInputField.Get();
            Text* address = orvane->OR_CustomMailAdressTxt.Get();
            // The upload view can show before the address is filled in, so the stage waits for the
            // text that it reports below.
            if (!OrvaneUploadShown() || !field || !address || address->text.empty()) return;
            // Must be taken before the import button is tapped: with 4 roads here, WaitImportedRow
            // passes once there are 5 or more.
            libraryBefore_ = static_cast<int>(orvane->events.size());
            field->SetText(importCode_);
            say("upload: new roads go to " + address->text + "; " + importCode_ + " typed");
            hold(hold_, Stage::HoldUpload);
            return;
        }
        case Stage::HoldUpload:
            if (now < holdUntil_) return;
            if (Tap("Pages/8-0/UploadContainer/Import/ImportButton")) Next(Stage::WaitImported);
            return;
        case Stage::WaitImported: {
            const std::string text = PopupText();
            if (Shown(pm->waitScreen) || text.empty()) return;
            // Any other message counts as a refusal and ends the tour at once with the app's own
            // words, not after a full timeout.
            if (text.find("We are preparing") == std::string::npos) {
                Finish("the import was refused: " + text);
                return;
            }
            say("imported " + importCode_);
            hold(glance, Stage::HoldImported);
            return;
        }
        case Stage::HoldImported:
            if (now < holdUntil_) return;
            if (Tap("CustomPopup/Buttons/OK")) Next(Stage::WaitImportedRow);
            return;
        case Stage::WaitImportedRow:
            if (Find("CustomPopup")) return;
            // Goes back to the library first. The tap repeats on each frame while the upload view
            // is up, and as Next is not called the deadline keeps running.
            if (OrvaneUploadShown()) {
                Tap("Pages/8-0/LibraryButton");
                return;
            }
            // A larger library is the proof of the import; the new road itself is not looked up.
            if (!SettledOn("8-0") || static_cast<int>(orvane->events.size()) <= libraryBefore_)
                return;
            say("library with the imported road: " + Labels(*orvane));
            hold(hold_, Stage::HoldImportedRow);
            return;
        case Stage::HoldImportedRow:
            if (now < holdUntil_) return;
            // Opens the rider's own road again, not the imported one.
            if (TapRow(roadId_)) Next(Stage::WaitFinal);
            return;
        case Stage::WaitFinal:
            if (!SettledOn("8-2") || !orvane->currentM || orvane->currentM->id != roadId_) return;
            // Written only here, after the edit, the share and the import have all been seen, so a
            // run that fails earlier leaves no such summary.
            fact_ = "Orvane roads: " + std::to_string(ownRoads_) + " own, shared " + code_ +
                    ", imported " + importCode_;
            hold(glance, Stage::HoldFinal);
            return;
        case Stage::HoldFinal:
            if (now >= holdUntil_) Finish("");
            return;
        default:
            return;
    }
}

// The walk's Orvane roads after the event detail.
void Walk::OrvaneRoadsThen(std::function<void()> then) {
    Step("Orvane roads: sorted, the rider's road edited and shared, a friend's road imported");
    // A hold of 0 makes the glances 0 too, so the walk pauses nowhere. The continuation runs only
    // on success; an error is logged and ends the walk with code 1.
    orvane_ = std::make_unique<OrvaneRoadsTour>(
        [this, then](const std::string& error) {
            if (!error.empty()) {
                Step("Orvane roads failed: " + error);
                End(1);
                return;
            }
            then();
        },
        [](const std::string& text) { Step(text); }, 0);
    orvane_->Start();
}

void Demo::OrvaneRoadsStep() {
    Note(
        "open the Orvane roads from the side panel, sort them by length, edit and share the "
        "demo rider's road and import a friend's road by its code");
    // Stored before Start, because the callback reads the fact through orvane_. A failure goes to
    // Fail and the demo does not move to its next step from here.
    orvane_ = std::make_unique<OrvaneRoadsTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back(orvane_->Fact());
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    orvane_->Start();
}

}  // namespace nolvi::walk
