/*
 * Builds the FTP page and the connected services page, and stores in Cat3Manager the widgets it
 * works with. Switches and buttons call the manager through a Ref that is tested on use. If a page
 * carries an MAPage, its enable event calls Page3Open or OnConnectedPageOpen, so that component
 * has to be on the page before the builder runs. Until the manager changes them, the widgets keep
 * the state set here: the server choice hidden, the coach button disabled, the service buttons
 * reading CONNECT.
 */
#include <functional>
#include <string>
#include <utility>

#include "app/MAPage.h"
#include "backend/Cat3Manager.h"
#include "backend/Cat3Scenes.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "platform/ui/Toggle.h"

namespace nolvi {
namespace {

constexpr Vec2 kTop{0.5f, 0};
constexpr float kWidth = 1000;
// The texts beside a switch or a button leave it this much of the row.
constexpr float kSideControl = 400;

Text& TextAt(Node& parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& text,
             const theme::TextStyle& style) {
    NodePtr n = ui::Anchored(parent, name, kTop, pos, size);
    Text& t = ui::Label(*n, text, style);
    t.alignment = TextAlign::Left;
    return t;
}

// A text row at the left of the page, its width short of the control on its right.
Text& RowText(Node& page, const std::string& name, float y, float height, const std::string& text,
              const theme::TextStyle& style) {
    // 1000 - 400 = 600 wide and centred at (600 - 1000) / 2 = -200, so the text covers -500 to 100
    // and stays flush with the left edge of the rows.
    const float width = kWidth - kSideControl;
    return TextAt(page, name, {(width - kWidth) / 2, y}, {width, height}, text, style);
}

// Made for the callbacks to copy: they run long after the builder has returned, so they hold this
// Ref and ask it for the manager on each call.
Ref<Cat3Manager> Self(Cat3Manager& account) {
    return Ref<Cat3Manager>(&account);
}

// Pages/3-6: the FTP source switch, the TrainingPeaks choice, the manual choice with its FTP
// button (Manual/FTPButton), and the server drop-down (Server/ServerSelect).
void BuildFtpPage(Node& page, Cat3Manager& account) {
    auto self = Self(account);
    TextAt(page, "SourceTitle", {0, 400}, {kWidth, 70}, "FTP source", theme::kHeadingText);
    RowText(page, "SourceLabel", 510, 100, "Use my TrainingPeaks FTP", theme::kBodyText);
    Toggle& source = ui::MakeToggle(page, "FTPSourceToggle", kTop, {kWidth / 2 - 72, 510});
    // The new state is handed on here, unlike with the upload switches of the services page, whose
    // handlers take no argument.
    source.onValueChanged.Add([self](bool on) {
        if (Cat3Manager* a = self.Get()) a->SelectFTPSource(on);
    });
    account.Page3_FTPSourceToggle = &source;

    // Positions inside count from the top of this 200-high block, which covers 620 to 820 of the
    // page; the title at 40 is therefore centred at 660. Moving the block moves its three texts
    // along.
    NodePtr tp = ui::Anchored(page, "TrainingPeaks", kTop, {0, 720}, {kWidth, 200});
    account.Page3_FTPTPTitleTxt =
        &TextAt(*tp, "Title", {0, 40}, {kWidth, 70}, "TrainingPeaks", theme::kHeadingText);
    account.Page3_FTPTPTitle2Txt =
        &TextAt(*tp, "Subtitle", {0, 105}, {kWidth, 50},
                "Your FTP follows your TrainingPeaks account", theme::kSecondaryText);
    account.Page3_FTPTPValueTxt =
        &TextAt(*tp, "Value", {0, 165}, {kWidth, 60}, "Updated when you sync", theme::kBodyText);

    NodePtr manual = ui::Anchored(page, "Manual", kTop, {0, 1010}, {kWidth, 340});
    account.Page3_FTPManualTitleTxt =
        &TextAt(*manual, "Title", {0, 40}, {kWidth, 70}, "Manual FTP", theme::kHeadingText);
    account.Page3_FTPManualTitle2Txt =
        &TextAt(*manual, "Subtitle", {0, 105}, {kWidth, 50}, "Choose your FTP in whole watts",
                theme::kSecondaryText);
    // Covers -500 to 100, the same span as RowText. The "Not set" text is 360 wide and centred at
    // 320, so it begins at 140, beside the button and not over it.
    NodePtr button =
        ui::MakeButton(*manual, "FTPButton", kTop, {-200, 230},
                       {kWidth - kSideControl, theme::kTouchMin}, "", theme::kSecondaryButton);
    button->GetComponent<Button>()->onClick.Add([self] {
        if (Cat3Manager* a = self.Get()) a->ClickFTPDropdown();
    });
    // The button's Image is kept, not its Button, so this field gives the manager the look of the
    // control and not its click.
    account.Page3_FTPManualDropDownBtn = button->GetComponent<Image>();
    // The button's own label shows the FTP; the unit and the picker's arrow sit beside it.
    Text& value = *button->Find("Label")->GetComponent<Text>();
    value.text = "";
    account.Page3_FTPValueTxt = &value;
    NodePtr unit = ui::Anchored(*button, "Unit", {1, 0.5f}, {-110, 0}, {180, 80});
    Text& unitText = ui::Label(*unit, "W  \xE2\x96\xBE", theme::kBodyText);
    // The unit lies over the right end of the button; with this off, a tap on it still reaches the
    // button.
    unitText.raycastTarget = false;
    account.Page3_FTPManualDropDownTxt = &unitText;
    NodePtr notSet = ui::Anchored(*manual, "FTPNotSet", kTop, {kWidth / 2 - 180, 230}, {360, 80});
    ui::Label(*notSet, "Not set", theme::kNotConnectedText);
    notSet->SetActive(false);
    account.Page3_FTPNotSet = notSet->Weak();

    // Only super users see it, with its title; the server choice fills it when the page opens.
    NodePtr select = ui::Anchored(page, "ServerSelect", kTop, {0, 1600}, {kWidth, 120});
    auto& fill = select->AddComponent<Image>();
    fill.color = theme::kSurfaceRaised;
    fill.cornerRadius = theme::kControlRadius;
    // At -70 the title stands above the node's top edge. Being a child of the node, it is hidden
    // and shown together with the drop-down.
    TextAt(*select, "Title", {0, -70}, {kWidth, 70}, "Server", theme::kHeadingText);
    NodePtr caption = ui::Anchored(*select, "Caption", {0.5f, 0.5f}, {0, 0}, {kWidth - 80, 100});
    ui::Label(*caption, "", theme::kBodyText).alignment = TextAlign::Left;
    auto& dropdown = select->AddComponent<Dropdown>();
    dropdown.captionText = caption->Weak();
    account.page0_ServerSelectDropDown = &dropdown;
    select->SetActive(false);

    if (auto* p = page.GetComponent<MAPage>())
        p->OnPageEnableEvent.Add([self] {
            if (Cat3Manager* a = self.Get()) a->Page3Open();
        });
}

// One service: its name and what linking it gives on the left, its button on the right.
Text& ServiceRow(Node& page, const std::string& name, float y, const std::string& title,
                 const std::string& detail, std::function<void()> click, Ref<Button>* button) {
    // y is the row's middle, shared with the button: the title covers y - 70 to y and the detail y
    // + 10 to y + 60.
    RowText(page, name + "Title", y - 35, 70, title, theme::kHeadingText);
    RowText(page, name + "Detail", y + 35, 50, detail, theme::kSecondaryText);
    NodePtr b = ui::MakeButton(page, name + "Button", kTop, {kWidth / 2 - 180, y},
                               {360, theme::kTouchMin}, "CONNECT", theme::kSecondaryButton);
    auto* component = b->GetComponent<Button>();
    component->onClick.Add(std::move(click));
    // Null when the caller needs just the label. The coach row passes the account's own field, so
    // that its button can be disabled later.
    if (button) *button = component;
    return *b->Find("Label")->GetComponent<Text>();
}

// Pages/3-2: one row per service (StravaButton, TPButton, TPCoachButton) and the two upload
// switches (StravaUpload, TPUpload).
void BuildServicesPage(Node& page, Cat3Manager& account) {
    auto self = Self(account);
    // Turns a manager method into a click handler. The inner lambda copies self and fn, so it does
    // not depend on call, which ends with this function.
    auto call = [self](void (Cat3Manager::*fn)()) {
        return [self, fn] {
            if (Cat3Manager* a = self.Get()) (a->*fn)();
        };
    };
    account.stravaButtonLabel = &ServiceRow(page, "Strava", 420, "Strava", "Share your rides",
                                            call(&Cat3Manager::StravaButtonClick), nullptr);
    account.tpButtonLabel =
        &ServiceRow(page, "TP", 600, "TrainingPeaks", "Planned workouts and FTP",
                    call(&Cat3Manager::TPButtonClicked), nullptr);
    // ServiceRow fills tpCoachButton through its last argument, so the line that disables the
    // button has to come after this call.
    account.tpCoachButtonLabel =
        &ServiceRow(page, "TPCoach", 780, "Coach", "Your TrainingPeaks coach",
                    call(&Cat3Manager::TPCoachButtonClicked), &account.tpCoachButton);
    // Usable once TrainingPeaks is linked.
    if (Button* coach = account.tpCoachButton.Get()) coach->interactable = false;

    TextAt(page, "UploadsTitle", {0, 980}, {kWidth, 70}, "Automatic uploads", theme::kHeadingText);
    RowText(page, "StravaUploadLabel", 1100, 100, "Upload rides to Strava", theme::kBodyText);
    Toggle& strava = ui::MakeToggle(page, "StravaUpload", kTop, {kWidth / 2 - 72, 1100});
    // The bool is dropped; the manager can read the state from StravaAutoUploadToggle, stored just
    // below.
    strava.onValueChanged.Add([self](bool) {
        if (Cat3Manager* a = self.Get()) a->OnStravaUploadToggleChange();
    });
    account.StravaAutoUploadToggle = &strava;
    RowText(page, "TPUploadLabel", 1240, 100, "Upload rides to TrainingPeaks", theme::kBodyText);
    Toggle& tp = ui::MakeToggle(page, "TPUpload", kTop, {kWidth / 2 - 72, 1240});
    tp.onValueChanged.Add([self](bool) {
        if (Cat3Manager* a = self.Get()) a->OnTPUploadToggleChange();
    });
    account.TPAutoUploadToggle = &tp;

    if (auto* p = page.GetComponent<MAPage>())
        p->OnPageEnableEvent.Add([self] {
            if (Cat3Manager* a = self.Get()) a->OnConnectedPageOpen();
        });
}

}  // namespace

// The two builders fill separate fields and hook separate enable events, so neither needs the
// other to have run.
void BuildSettingsPages(Node& ftp, Node& services, Cat3Manager& account) {
    BuildFtpPage(ftp, account);
    BuildServicesPage(services, account);
}

}  // namespace nolvi
