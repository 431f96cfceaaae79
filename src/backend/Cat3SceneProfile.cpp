/*
 * Creates the widgets of the account's profile page and of its details form, and leaves pointers
 * to them in Cat3Manager. Account data is not read here: value texts start empty or with a dash,
 * and flags start hidden, for the manager to fill through those pointers. Control comes back
 * through click and edit callbacks, which hold a Ref to the manager and do nothing once it yields
 * null. On the details form an error number links a control, its error line and the call that
 * clears it.
 */
#include "app/PageManager.h"
#include "backend/Cat3Manager.h"
#include "backend/Cat3Scenes.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "platform/ui/Toggle.h"

namespace nolvi {
namespace {

constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kLeftMiddle{0, 0.5f};
constexpr Vec2 kMiddle{0.5f, 0.5f};
constexpr float kFormWidth = 1000;
constexpr float kHalfWidth = 490;
// Centre offset of a half-width column: (1000 - 490) / 2 = 255, so the left half spans -500 to -10
// and the right half 10 to 500, with 20 between them.
constexpr float kHalfOffset = (kFormWidth - kHalfWidth) / 2;
constexpr float kTotalsNumberSize = 52;
constexpr float kErrorSize = 28;
constexpr Color kErrorText = Color::Rgb(255, 110, 100);
// A value row's button: the value on a raised surface, with the dimmed name on its left.
constexpr theme::ButtonStyle kValueButton{
    theme::kSurfaceRaised, {theme::kBodySize, theme::kText}, theme::kTouchMin};

using Action = void (Cat3Manager::*)();

// The callback outlives this call, so it captures a Ref by value and tests Get() at the moment of
// the click. Action fits methods without arguments, which is why submitUnit and OnRideHistoryClick
// get lambdas of their own.
void OnClick(Node& button, Cat3Manager& account, Action action) {
    Ref<Cat3Manager> self(&account);
    button.GetComponent<Button>()->onClick.Add([self, action] {
        if (Cat3Manager* a = self.Get()) (a->*action)();
    });
}

// cat and id are captured as bare pointers, not as copied text, so callers must pass strings that
// live as long as the button; the calls below pass literals. The manager and its page manager are
// both looked up at click time, and if either is null the tap does nothing.
void JumpOnClick(Node& button, Cat3Manager& account, const char* cat, const char* id) {
    Ref<Cat3Manager> self(&account);
    button.GetComponent<Button>()->onClick.Add([self, cat, id] {
        if (Cat3Manager* a = self.Get())
            if (PageManager* pm = a->pageManager.Get()) pm->JumpToPage(cat, id);
    });
}

// Positions are of the node's centre from the anchor (the parent's top middle unless told).
Text& TextAt(Node& parent, const std::string& name, Vec2 pos, Vec2 size,
             const theme::TextStyle& style, TextAlign align = TextAlign::Center,
             Vec2 anchor = kTop) {
    NodePtr n = ui::Anchored(parent, name, anchor, pos, size);
    Text& text = ui::Label(*n, "", style);
    text.alignment = align;
    return text;
}

Image& FlagAt(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    NodePtr n = ui::Anchored(parent, name, anchor, pos, size);
    auto& image = n->AddComponent<Image>();
    image.preserveAspect = true;
    // Lets a tap on the picture through to what lies beneath, which matters for the flag drawn on
    // top of the Country button.
    image.raycastTarget = false;
    n->SetActive(false);  // shown once a country with a flag is known
    return image;
}

// One of the three totals: a large figure over its caption.
Text& Total(Node& card, const std::string& name, float x, const std::string& caption) {
    // x places the column's centre from the card's middle. Columns are 320 wide, so at -330, 0 and
    // 330 they leave gaps of 10 and fit the 1000-wide card (-490 to 490). Inside, y counts from
    // the column's top: the figure covers 25 to 105 and the caption 110 to 160 of the 180.
    NodePtr column = ui::Anchored(card, name, kMiddle, {x, 0}, {320, 180});
    Text& figure =
        TextAt(*column, "Value", {0, 65}, {320, 80}, {kTotalsNumberSize, theme::kText, true});
    figure.text = "-";
    TextAt(*column, "Caption", {0, 135}, {320, 50}, theme::kSecondaryText).text = caption;
    return figure;
}

// A row of the profile page: the name on the left, a button with the value on the right.
NodePtr ValueRow(Node& page, const std::string& name, float y, const std::string& caption) {
    NodePtr row = ui::Anchored(page, name, kTop, {0, y}, {kFormWidth, theme::kTouchMin});
    // The caption takes the left half of the row, -500 to 0 from its middle. The caller adds the
    // control on the right; a single button centred on 255 covers 10 to 500.
    Text& label = TextAt(*row, "Caption", {-250, 0}, {500, theme::kTouchMin}, theme::kBodyText,
                         TextAlign::Left, kMiddle);
    label.text = caption;
    return row;
}

// A link to another page of the account: a full-width row with an arrow.
NodePtr LinkRow(Node& page, const std::string& name, float y, const std::string& label) {
    NodePtr button = ui::MakeButton(page, name, kTop, {0, y}, {kFormWidth, theme::kTouchMin}, label,
                                    theme::kSecondaryButton);
    if (Node* text = button->Find("Label")) {
        text->GetComponent<Text>()->alignment = TextAlign::Left;
        text->sizeDelta = {-2 * theme::kPadding, 0};  // inset from both edges
    }
    NodePtr arrow = ui::Anchored(*button, "Arrow", {1, 0.5f}, {-70, 0}, {64, 64});
    auto& glyph = arrow->AddComponent<Image>();
    glyph.sprite = "chevron_right";
    glyph.color = theme::kTextDim;
    glyph.raycastTarget = false;
    return button;
}

// Rows have fixed y values, so moving one means shifting those below it by hand. Value texts are
// taken from the buttons' own labels, which counts on MakeButton having added a child named Label
// with a Text, since Find's result is used directly.
void BuildProfile(Node& profile, Cat3Manager& account) {
    // Who: flag, name and rider id (a tap on the id copies it).
    account.flag = &FlagAt(profile, "Flag", kTop, {-440, 390}, {120, 90});
    account.userName =
        &TextAt(profile, "UserName", {70, 390}, {860, 90}, theme::kTitleText, TextAlign::Left);
    NodePtr id = ui::Anchored(profile, "RiderId", kTop, {-60, 500}, {880, theme::kTouchMin});
    Text& idText = ui::Label(*id, "", theme::kSecondaryText);
    idText.alignment = TextAlign::Left;
    account.rider_id = &idText;
    NodePtr copy = ui::MakeIconButton(profile, "CopyID", kTop, {440, 500},
                                      {theme::kTouchMin, theme::kTouchMin}, "content_copy",
                                      theme::kSecondaryButton);
    OnClick(*copy, account, &Cat3Manager::CopyID);

    // What the rider has ridden so far.
    NodePtr totals =
        ui::Card(profile, "Totals", kTop, {0, 690}, {kFormWidth, 180}, theme::kSurface);
    account.page0_totalRiddenLabel = &Total(*totals, "Distance", -330, "Distance");
    account.page0_totalClimbedLabel = &Total(*totals, "Climbed", 0, "Climbed");
    account.page0_totalRideLabel = &Total(*totals, "Rides", 330, "Rides");

    // Weight: picked here and saved at once.
    NodePtr weightRow = ValueRow(profile, "Weight", 870, "Weight");
    NodePtr weight = ui::MakeButton(*weightRow, "WeightButton", kMiddle, {255, 0},
                                    {kHalfWidth, theme::kTouchMin}, "", kValueButton);
    account.page0_weightLabel = weight->Find("Label")->GetComponent<Text>();
    OnClick(*weight, account, &Cat3Manager::ClickWeightDropdown);

    // FTP: shown here, set on its own page.
    NodePtr ftpRow = ValueRow(profile, "FTP", 1010, "FTP");
    NodePtr ftp = ui::MakeButton(*ftpRow, "FTPButton", kMiddle, {255, 0},
                                 {kHalfWidth, theme::kTouchMin}, "", kValueButton);
    account.FTPTxt = ftp->Find("Label")->GetComponent<Text>();
    // A second label over the FTP button's own one, 450 wide inside its 490. It starts hidden, and
    // the manager holds both this node and FTPTxt, so it can show either.
    NodePtr notSet = ui::Anchored(*ftp, "FTPNotSet", kMiddle, {0, 0}, {kHalfWidth - 40, 60});
    ui::Label(*notSet, "Not set", theme::kSecondaryText);
    notSet->SetActive(false);
    account.FTPNotSet = notSet->Weak();
    JumpOnClick(*ftp, account, "3", "6");

    // Units: a change is saved at once and switches the whole app.
    NodePtr unitsRow = ValueRow(profile, "Units", 1150, "Units");
    // Two buttons share the half that other rows give to one: Metric covers 10 to 250 and Imperial
    // 260 to 500. Their handlers pass 0 for metric and 1 for imperial.
    NodePtr metric = ui::MakeButton(*unitsRow, "Metric", kMiddle, {130, 0}, {240, theme::kTouchMin},
                                    "Metric", kValueButton);
    NodePtr imperial = ui::MakeButton(*unitsRow, "Imperial", kMiddle, {380, 0},
                                      {240, theme::kTouchMin}, "Imperial", kValueButton);
    Ref<Cat3Manager> self(&account);
    metric->GetComponent<Button>()->onClick.Add([self] {
        if (Cat3Manager* a = self.Get()) a->submitUnit(0);
    });
    imperial->GetComponent<Button>()->onClick.Add([self] {
        if (Cat3Manager* a = self.Get()) a->submitUnit(1);
    });

    // The other pages of the account.
    NodePtr details = LinkRow(profile, "DetailsButton", 1310, "Edit details");
    JumpOnClick(*details, account, "3", "1");
    NodePtr services = LinkRow(profile, "ServicesButton", 1450, "Connected services");
    JumpOnClick(*services, account, "3", "2");
    NodePtr history = LinkRow(profile, "RideHistoryButton", 1590, "Ride history");
    {
        Ref<Cat3Manager> self(&account);
        history->GetComponent<Button>()->onClick.Add([self] {
            if (Cat3Manager* a = self.Get()) a->OnRideHistoryClick(true);
        });
    }

    NodePtr logout =
        ui::MakeButton(profile, "LogOutButton", kTop, {0, 1780}, {kFormWidth, theme::kTouchMin},
                       "Log out", theme::kSecondaryButton);
    OnClick(*logout, account, &Cat3Manager::LogOutButtonClick);
}

// --- Details form ------------------------------------------------------------------------------

// One field of the form: a small caption over the control and an error line under it.
struct FieldSlot {
    float x;
    float width;
};
constexpr FieldSlot kFull{0, kFormWidth};
constexpr FieldSlot kLeft{-kHalfOffset, kHalfWidth};
constexpr FieldSlot kRight{kHalfOffset, kHalfWidth};
constexpr float kCaptionHeight = 40;
constexpr float kRowStep = 200;
// From a row's caption centre: its control's centre and its error line's.
constexpr float kControlOffset = kCaptionHeight / 2 + 8 + theme::kTouchMin / 2;
// Adds up from the caption's centre: half the caption (20), a gap of 8 and half the control reach
// the control's centre; the other half, a gap of 4 and half the 40-high error line (20) reach the
// error's centre. Both offsets follow a changed height, but kRowStep stays at 200 and has to be
// adjusted separately.
constexpr float kErrorOffset = kControlOffset + theme::kTouchMin / 2 + 4 + (kErrorSize + 12) / 2;

// Places captioned controls on the page and ties inputs and pickers to an error number. The object
// is a local of BuildDetails and gone before a user can act, so its callbacks capture a Ref and
// the number, never this.
class DetailsForm {
public:
    DetailsForm(Node& page, Cat3Manager& account) : page_(page), account_(account) {
        // Makes ten empty slots, for numbers 0 to 9, before Error stores into them by index. A
        // control with a higher number needs a larger count here.
        account.detail_errorLabels.assign(10, Ref<Text>());
    }

    void Caption(const std::string& name, FieldSlot slot, float y, const std::string& text) {
        TextAt(page_, name + "Caption", {slot.x, y}, {slot.width, kCaptionHeight},
               {theme::kCaptionSize, theme::kTextDim}, TextAlign::Left)
            .text = text;
    }
    void Error(int label, FieldSlot slot, float y) {
        Text& text =
            TextAt(page_, "Error" + std::to_string(label), {slot.x, y + kErrorOffset},
                   {slot.width, kErrorSize + 12}, {kErrorSize, kErrorText}, TextAlign::Left);
        account_.detail_errorLabels[label] = &text;
    }

    InputField& Input(const std::string& name, FieldSlot slot, float y, const std::string& caption,
                      int errorLabel) {
        Caption(name, slot, y, caption);
        InputField& field = ui::MakeInput(page_, name, kTop, {slot.x, y + kControlOffset},
                                          {slot.width, theme::kTouchMin});
        if (Node* hint = field.placeholder.lock().get()) hint->GetComponent<Text>()->text = caption;
        Error(errorLabel, slot, y);
        Ref<Cat3Manager> self(&account_);
        field.onValueChanged.Add([self, errorLabel](const std::string&) {
            if (Cat3Manager* a = self.Get()) a->ClearDetailErrorLabel(errorLabel);
        });
        return field;
    }

    // A picker's button; its label is the value the picker writes.
    Text& Picker(const std::string& name, FieldSlot slot, float y, const std::string& caption,
                 int errorLabel, Action open) {
        Caption(name, slot, y, caption);
        NodePtr button = ui::MakeButton(page_, name, kTop, {slot.x, y + kControlOffset},
                                        {slot.width, theme::kTouchMin}, "", kValueButton);
        Error(errorLabel, slot, y);
        Ref<Cat3Manager> self(&account_);
        button->GetComponent<Button>()->onClick.Add([self, errorLabel, open] {
            if (Cat3Manager* a = self.Get()) {
                a->ClearDetailErrorLabel(errorLabel);
                (a->*open)();
            }
        });
        return *button->Find("Label")->GetComponent<Text>();
    }

    // A switch with its text on the left.
    Toggle& Switch(const std::string& name, FieldSlot slot, float y, const std::string& text) {
        // Unlike in the other helpers, y is the row's own centre here, so callers add
        // kControlOffset to line the switch up with a field.
        NodePtr row = ui::Anchored(page_, name, kTop, {slot.x, y}, {slot.width, theme::kTouchMin});
        // Keeps 160 free at the right for the toggle: in a 490-wide slot the text is 330 wide and
        // centred at -80, so it starts at -245, flush with the row's left edge.
        TextAt(*row, "Caption", {-80, 0}, {slot.width - 160, theme::kTouchMin}, theme::kBodyText,
               TextAlign::Left, kMiddle)
            .text = text;
        return ui::MakeToggle(*row, "Toggle", {1, 0.5f}, {-theme::kTouchMin * 0.6f, 0});
    }

private:
    Node& page_;
    Cat3Manager& account_;
};

// y is the caption centre of the current row and grows by 200: e-mail 350, names 550, passwords
// 750, country 950, birthday and gender 1150, height and units 1350, newsletter 1550. The save
// button sits at a fixed 1780, so one more row would run into it. The error numbers do not follow
// the order on the page.
void BuildDetails(Node& page, Cat3Manager& account) {
    DetailsForm form(page, account);
    float y = 350;
    account.detail_email = &form.Input("Email", kFull, y, "E-mail", 3);
    y += kRowStep;
    account.detail_fname = &form.Input("FirstName", kLeft, y, "First name", 1);
    account.detail_lname = &form.Input("LastName", kRight, y, "Last name", 2);
    y += kRowStep;
    InputField& password = form.Input("Password", kLeft, y, "New password", 4);
    password.contentType = InputField::ContentType::Password;
    account.detail_password = &password;
    InputField& confirm = form.Input("Confirm", kRight, y, "Confirm password", 5);
    confirm.contentType = InputField::ContentType::Password;
    account.detail_confirm = &confirm;
    y += kRowStep;
    account.detail_countryTxt =
        &form.Picker("Country", kFull, y, "Country", 0, &Cat3Manager::ClickCountriesDropdown);
    // Looked up by name because Picker returns the label's Text, not the button. The flag is 100
    // wide and centred at kPadding + 50, so its left edge stands kPadding in from the button's.
    if (Node* country = page.Find("Country"))
        account.detail_countryFlagImg =
            &FlagAt(*country, "Flag", kLeftMiddle, {theme::kPadding + 50, 0}, {100, 75});
    y += kRowStep;
    account.detail_bdayTxt =
        &form.Picker("Birthday", kLeft, y, "Birthday", 7, &Cat3Manager::ClickBdayButton);
    account.detail_genderTxt =
        &form.Picker("Gender", kRight, y, "Gender", 6, &Cat3Manager::ClickGenderDropdown);
    y += kRowStep;
    account.detail_heightTxt =
        &form.Picker("Height", kLeft, y, "Height", 9, &Cat3Manager::ClickHeightDropdown);
    form.Caption("Units", kRight, y, "Units");
    // Switch adds neither a caption above nor an error line, so this field is put together by
    // hand: caption, switch, error 8, and the handler below that clears error 8.
    Toggle& units = form.Switch("UnitsSwitch", kRight, y + kControlOffset, "Metric");
    form.Error(8, kRight, y);
    account.detail_units = &units;
    y += kRowStep;
    account.newsletterUpdate =
        &form.Switch("Newsletter", kFull, y + kControlOffset, "Send me the newsletter");
    Ref<Cat3Manager> self(&account);
    units.onValueChanged.Add([self](bool) {
        if (Cat3Manager* a = self.Get()) a->ClearDetailErrorLabel(8);
    });

    NodePtr save = ui::MakeButton(page, "SaveButton", kTop, {0, 1780},
                                  {kFormWidth, theme::kTouchMin}, "SAVE", theme::kPrimaryButton);
    OnClick(*save, account, &Cat3Manager::UpdateUserInfo);
}

}  // namespace

void BuildProfilePages(Node& profile, Node& details, Cat3Manager& account) {
    BuildProfile(profile, account);
    BuildDetails(details, account);
}

}  // namespace nolvi
