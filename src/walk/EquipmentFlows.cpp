/*
 * Tours the equipment pages by tapping them as a rider would, as a state machine polled by
 * Frame(). Typically a Wait stage checks on each frame whether its page, texts and pictures have
 * come, reports them and enters a Hold stage, which lets the screen stand and then makes the tap
 * leading onwards. Next() gives the stage it enters a new deadline, and a stage that outlives it
 * ends the tour with an error. Demo and Walk each own a tour, start it and go on from its Done
 * callback.
 */
#include "walk/EquipmentFlows.h"

#include <algorithm>

#include "app/App.h"
#include "app/PScrollView.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "home/AvatarProductElement.h"
#include "home/Cat4Equipment.h"
#include "home/ProductElement.h"
#include "platform/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "walk/Demo.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// Seconds one stage may last, counted afresh by Next(). A hold counts against it too, so hold_ has
// to stay below 15 or the Hold stage itself times out.
constexpr double kStageSeconds = 15;
// A picture that does not come within this long is not waited for any more.
constexpr double kPictureWait = 3;

Cat4Equipment* Equipment() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->cat4Equipment.Get() : nullptr;
}

// The page is the wanted one, the switch to it is over and the wait screen is gone. Without the
// last two checks a tap could come while the page is still changing or covered.
bool SettledOn(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key && !Shown(pm->waitScreen);
}

Node* Find(const std::string& path) {
    return Engine::Get().Root().Find("MobileAPP/Pages/" + path);
}

// A missing node, a node without a Text and an empty text all give "", so callers can poll this
// while a page is still filling.
std::string TextAt(const std::string& path) {
    Node* node = Find(path);
    const Text* text = node ? node->GetComponent<Text>() : nullptr;
    return text ? text->text : "";
}

// Every picture under the nodes has arrived.
bool Pictured(const std::vector<Node*>& pictures) {
    return std::all_of(pictures.begin(), pictures.end(), [](Node* n) {
        const RawImage* raw = n ? n->GetComponent<RawImage>() : nullptr;
        return raw && raw->texture;
    });
}

}  // namespace

EquipmentTour::EquipmentTour(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

// When a page is missing, done_ is called from within Start(), so the owner has to be ready for
// the callback before calling it.
void EquipmentTour::Start() {
    PageManager* pm = PageManager::instance;
    if (!pm || !Equipment() || !pm->sidePanel.Get()) {
        Finish("no equipment pages");
        return;
    }
    // The side panel's menu button is tapped from home.
    pm->JumpToPage("2", "0");
    Next(Stage::WaitHome);
}

void EquipmentTour::Next(Stage stage) {
    stage_ = stage;
    deadline_ = After(kStageSeconds);
}

// Done is set before the callback runs, so a second call, or a Frame() made from inside the
// callback, does nothing.
void EquipmentTour::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

void EquipmentTour::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        // The Hold stages share the last text. They get here when the tap that should end them is
        // not accepted in time.
        Finish(stage_ == Stage::WaitHome         ? "the home page did not come"
               : stage_ == Stage::WaitPanel      ? "the side panel did not open"
               : stage_ == Stage::WaitGear       ? "the equipped gear did not load"
               : stage_ == Stage::WaitItems      ? "the helmets did not load"
               : stage_ == Stage::WaitDetail     ? "the helmet's detail did not open"
               : stage_ == Stage::WaitEquipped   ? "the helmet was not equipped"
               : stage_ == Stage::WaitAvatars    ? "the avatars did not load"
               : stage_ == Stage::WaitAvatarWorn ? "the avatar was not changed"
                                                 : "the equipment tour stalled");
        return;
    }
    PageManager* pm = PageManager::instance;
    Cat4Equipment* gear = Equipment();
    SidePanel* panel = pm ? pm->sidePanel.Get() : nullptr;
    // A part that has gone missing is not reported at once; the deadline above ends the tour if it
    // stays away.
    if (!pm || !gear || !panel) return;
    const auto say = [this](const std::string& text) {
        if (step_) step_("equipment: " + text);
    };
    const auto hold = [&](Stage then) {
        holdUntil_ = After(hold_);
        Next(then);
    };
    // Waited for until the pictures come or a few seconds went by.
    const auto picturesOr = [&](const std::vector<Node*>& pictures) {
        // deadline_ is the stage's start plus 15 s, so taking off 15 - 3 = 12 s leaves 3 s after
        // the start. That time runs from the moment the stage began, not from when the page
        // settled; past it, a missing picture no longer blocks.
        return Pictured(pictures) ||
               now > deadline_ - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(kStageSeconds - kPictureWait));
    };
    switch (stage_) {
        case Stage::WaitHome:
            if (!SettledOn("2-0") || Shown(panel->BlockingImg)) return;
            // Here and below, the stage moves on only when TapOn() returns true. Otherwise the
            // same tap is tried again on the next frame, until the deadline.
            if (TapOn(panel->menuButton.lock().get())) Next(Stage::WaitPanel);
            return;
        case Stage::WaitPanel:
            if (!panel->isOpen || Shown(panel->BlockingImg)) return;
            if (!TapOn(panel->GetNode().Find("Panel/Items/Equipment"))) return;
            Next(Stage::WaitGear);
            return;
        case Stage::WaitGear:
            if (!SettledOn("4-0") || panel->isOpen || Shown(panel->BlockingImg)) return;
            // The helmet's name stands for the whole gear: while it is empty, the slots count as
            // not loaded. The 3 s limit covers the pictures alone, so a name that does not come
            // fails the stage.
            if (TextAt("4-0/Slots/Helmet/Name").empty() ||
                !picturesOr(
                    {Find("4-0/Slots/Bike/Picture/Image"), Find("4-0/Slots/Helmet/Picture/Image")}))
                return;
            say("opened from the side panel: " + TextAt("4-0/Slots/Bike/Name") + ", " +
                TextAt("4-0/Slots/Helmet/Name") + ", " + TextAt("4-0/Slots/Glasses/Name") + ", " +
                TextAt("4-0/Slots/Kit/Name") + ", gear " + TextAt("4-0/Weight/GearWeight"));
            hold(Stage::HoldGear);
            return;
        case Stage::HoldGear:
            if (now < holdUntil_) return;
            if (TapOn(Find("4-0/Slots/Helmet"))) Next(Stage::WaitItems);
            return;
        case Stage::WaitItems: {
            if (!SettledOn("4-1") || gear->elements.empty()) return;
            std::vector<Node*> pictures;
            // Tiles that no longer exist are left out. A tile without its picture node adds a
            // null, which counts as not arrived until the 3 s are over.
            for (const auto& tile : gear->elements)
                if (ProductElement* e = tile.Get())
                    pictures.push_back(e->GetNode().Find("Picture/Image"));
            if (!picturesOr(pictures)) return;
            say(TextAt("4-1/Title") + " " + TextAt("4-1/Paging/PageLabel") + ", " +
                std::to_string(gear->elements.size()) + " helmets on the page");
            hold(Stage::HoldItems);
            return;
        }
        case Stage::HoldItems: {
            if (now < holdUntil_) return;
            ProductElement* first = gear->elements.empty() ? nullptr : gear->elements.front().Get();
            if (!first || !first->product || !TapOn(&first->GetNode())) return;
            // Kept to recognise the helmet in its slot once it is equipped.
            helmet_ = first->product->name;
            Next(Stage::WaitDetail);
            return;
        }
        case Stage::WaitDetail:
            if (!SettledOn("4-2") || !picturesOr({Find("4-2/Picture/Image")})) return;
            say("the detail of " + TextAt("4-2/Title") + ", " + TextAt("4-2/EquipBtn/Label"));
            hold(Stage::HoldDetail);
            return;
        case Stage::HoldDetail:
            if (now < holdUntil_) return;
            if (TapOn(Find("4-2/EquipBtn"))) Next(Stage::WaitEquipped);
            return;
        case Stage::WaitEquipped: {
            if (!SettledOn("4-0")) return;
            // The slot is compared with the name in capitals: "Helmet 25" is looked for as "HELMET
            // 25". Only a to z are changed, so the bytes of accented letters stay as they are.
            std::string upper = helmet_;
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
            if (TextAt("4-0/Slots/Helmet/Name") != upper ||
                !picturesOr({Find("4-0/Slots/Helmet/Picture/Image")}))
                return;
            say("equipped " + helmet_ + ", the gear reloaded");
            hold(Stage::HoldEquipped);
            return;
        }
        case Stage::HoldEquipped:
            if (now < holdUntil_) return;
            if (TapOn(Find("4-0/ChangeAvatar"))) Next(Stage::WaitAvatars);
            return;
        case Stage::WaitAvatars: {
            PScrollView* list = gear->avatarList.Get();
            Node* content = Find("4-3/Avatars/Content");
            if (!SettledOn("4-3") || !list || !content || content->Children().empty()) return;
            // Only the first avatar's picture is waited for; the others may still be on their way.
            if (!picturesOr({content->Children().front()->Find("Card/Render/Image")})) return;
            say(std::to_string(gear->avatars.size()) + " avatars");
            hold(Stage::HoldAvatars);
            return;
        }
        case Stage::HoldAvatars: {
            if (now < holdUntil_) return;
            // The first avatar the rider does not wear.
            const LoginManager* login = LoginManager::instance;
            // With no login info or no avatar, `worn` is null and the first tile that has an
            // avatar is taken.
            const auto& worn =
                login && login->loggedInUserInfo ? login->loggedInUserInfo->avatar : nullptr;
            Node* content = Find("4-3/Avatars/Content");
            const auto& tiles = content->Children();
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                auto* tile = tiles[i]->GetComponent<AvatarProductElement>();
                if (!tile || !tile->currentAvatar ||
                    (worn && tile->currentAvatar->asset_id == worn->asset_id))
                    continue;
                // Scrolls towards the tile before tapping it. The position runs from 0 to 1: the
                // third of five tiles gives 2 / 4 = 0.5. A single tile is left alone, as it would
                // divide by zero.
                auto* scroll = Find("4-3/Avatars")->GetComponent<ScrollRect>();
                if (scroll && tiles.size() > 1)
                    scroll->SetHorizontalNormalizedPosition(static_cast<float>(i) /
                                                            static_cast<float>(tiles.size() - 1));
                avatarId_ = tile->currentAvatar->id;
                avatarName_ = tile->currentAvatar->name;
                if (!TapOn(tiles[i].get())) return;
                say("selected " + avatarName_);
                hold(Stage::HoldSelected);
                return;
            }
            Finish("no avatar to change to");
            return;
        }
        case Stage::HoldSelected:
            if (now < holdUntil_) return;
            if (TapOn(Find("4-3/SelectBtn"))) Next(Stage::WaitAvatarWorn);
            return;
        case Stage::WaitAvatarWorn: {
            const LoginManager* login = LoginManager::instance;
            const auto& worn =
                login && login->loggedInUserInfo ? login->loggedInUserInfo->avatar : nullptr;
            // Being back on the gear page is not enough: the logged-in rider's record has to carry
            // the picked avatar's id as well.
            if (!SettledOn("4-0") || !worn || worn->id != avatarId_) return;
            say("wearing " + avatarName_ + ", back on the gear");
            // Written before the last hold, so Facts() is complete when done_ reports success.
            facts_ = "equipped " + helmet_ + ", avatar " + avatarName_;
            hold(Stage::HoldWorn);
            return;
        }
        case Stage::HoldWorn:
            if (now < holdUntil_) return;
            Finish("");
            return;
        case Stage::Idle:
        case Stage::Done:
            return;
    }
}

// The demo's step after the quick ride: the gear, a helmet equipped, an avatar changed.
void Demo::EquipmentStep() {
    Note(
        "open Equipment from the side panel, the helmets, USE THIS HELMET on the newest, then "
        "CHANGE AVATAR and another avatar");
    // The hold is capped: 1.5 gives 0.8, while 0.5 stays 0.5. The callback reads equipment_, so
    // the tour is stored first and started afterwards.
    equipment_ = std::make_unique<EquipmentTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back(equipment_->Facts());
            Next();
        },
        [this](const std::string& text) { Note(text); }, std::min(options_.hold, 0.8));
    equipment_->Start();
}

// The walk's step after the quick ride: the gear, a helmet equipped, an avatar changed, then
// `then`.
void Walk::EquipmentThen(std::function<void()> then) {
    Step("equipment: a helmet equipped and the avatar changed");
    // With a hold of 0, a Hold stage may tap on the very next frame, so the walk does not linger.
    // An error ends the walk with End(1), and `then` is not called.
    equipment_ = std::make_unique<EquipmentTour>(
        [this, then](const std::string& error) {
            if (!error.empty()) {
                Step("equipment failed: " + error);
                End(1);
                return;
            }
            Step("equipment: " + equipment_->Facts());
            then();
        },
        [](const std::string& text) { Step(text); }, 0);
    equipment_->Start();
}

}  // namespace nolvi::walk
