/*
 * Lays out the sign-up form in a scrolling view and hands its controls to Cat3Manager. Form keeps
 * a running top edge, y_: a helper places a control and its error line at that height, and the
 * caller then moves on with Next or Skip, so the order of calls is the order on the page.
 * Callbacks reach the manager through a Ref that is tested on use. The content's height is known
 * once the last button is placed, so it is set after that.
 */
#include <string>

#include "backend/Cat3Manager.h"
#include "backend/Cat3Scenes.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "platform/ui/Toggle.h"

namespace nolvi {
namespace {

constexpr Vec2 kTop{0.5f, 0};
constexpr float kFormWidth = 1000;
constexpr float kHalfWidth = (kFormWidth - theme::kGap) / 2;
// Below the page's title; the form scrolls in the rest of the screen.
constexpr float kViewTop = 330;
constexpr float kViewHeight = Engine::kCanvasHeight - kViewTop;
// A field, its error line under it, and the gap to the next field.
constexpr float kErrorHeight = 48;
// Counted from the bottom of a control, the error line covers 4 to 52 of the 72 that follow, which
// leaves 20 free before the next row.
constexpr float kRowPitch = theme::kTouchMin + kErrorHeight + 24;
// Field errors: red that keeps 4.5:1 on the page's background.
constexpr Color kErrorText = Color::Rgb(240, 80, 70);
constexpr theme::TextStyle kErrorStyle{theme::kCaptionSize, kErrorText};

using Call = void (Cat3Manager::*)();

// The layout's side of the form: every control calls one operation of the account pages.
class Form {
public:
    // Resets the error slots before a control is added, because ErrorLine stores into them by
    // index. The numbers used below run from 0 to 12, so kRegisterErrorLabels has to be at least
    // 13.
    Form(Node& content, Cat3Manager& account) : content_(content), account_(account) {
        account.errorLabels.assign(Cat3Manager::kRegisterErrorLabels, Ref<Text>());
    }

    float y() const { return y_; }
    void Skip(float height) { y_ += height; }

    // A text field, full width or one half (x = -1 left, 1 right, 0 full); its edits clear its
    // own error label.
    InputField& Input(const std::string& name, const std::string& hint, int error, float x = 0,
                      float width = kFormWidth) {
        // x goes in directly as the offset of the control's centre from the content's middle, in
        // the same units as width: the password field passes -70 and 860 and so covers -500 to
        // 360.
        InputField& field = ui::MakeInput(content_, name, kTop, {x, Centre()}, {width, 120});
        if (Node* placeholder = field.placeholder.lock().get())
            placeholder->GetComponent<Text>()->text = hint;
        Ref<Cat3Manager> self(&account_);
        field.onValueChanged.Add([self, error](const std::string&) {
            if (Cat3Manager* a = self.Get()) a->ClearErrorLabel(error);
        });
        ErrorLine(name, error, x, width);
        return field;
    }

    // A picker's button showing its choice (the pickers write the text); x and width as above.
    Text& Picker(const std::string& name, int error, Call open, float x = 0,
                 float width = kFormWidth, Image** flag = nullptr) {
        NodePtr row = ui::Anchored(content_, name, kTop, {x, Centre()}, {width, 120});
        auto& fill = row->AddComponent<Image>();
        fill.color = theme::kSurfaceRaised;
        fill.cornerRadius = theme::kControlRadius;
        auto& button = row->AddComponent<Button>();
        float textLeft = theme::kGap;
        // With a flag the text starts further right: the picture covers kGap to kGap + 72, and
        // another kGap follows. The Image goes back to the caller through this pointer, as the
        // return value is the text.
        if (flag) {
            NodePtr picture =
                ui::Anchored(*row, "Flag", {0, 0.5f}, {theme::kGap + 36, 0}, {72, 54});
            auto& image = picture->AddComponent<Image>();
            image.preserveAspect = true;
            image.raycastTarget = false;
            *flag = &image;
            textLeft += 72 + theme::kGap;
        }
        NodePtr value = ui::Stretched(*row, "Value");
        // Shift and shrink work together: the text loses textLeft + 80 in width and moves by half
        // of textLeft - 80, which puts its left edge at textLeft and its right edge 80 short of
        // the row's. The chevron fits there, covering 22 to 78 from the right edge.
        value->anchoredPosition = {(textLeft - 80) / 2, 0};
        value->sizeDelta = {-textLeft - 80, 0};
        Text& text = ui::Label(*value, "", theme::kBodyText);
        text.alignment = TextAlign::Left;
        NodePtr chevron = ui::Anchored(*row, "Chevron", {1, 0.5f}, {-50, 0}, {56, 56});
        auto& glyph = chevron->AddComponent<Image>();
        glyph.sprite = "expand_more";
        glyph.color = theme::kTextDim;
        glyph.raycastTarget = false;
        Ref<Cat3Manager> self(&account_);
        button.onClick.Add([self, open, error] {
            if (Cat3Manager* a = self.Get()) {
                a->ClearErrorLabel(error);
                (a->*open)();
            }
        });
        ErrorLine(name, error, x, width);
        return text;
    }

    // A switch with its text on the left; error -1 for none.
    Toggle& Switch(const std::string& name, const std::string& label, int error) {
        NodePtr row = ui::Anchored(content_, name, kTop, {0, Centre()}, {kFormWidth, 120});
        NodePtr caption = ui::Stretched(*row, "Label");
        // Moving left by 90 and losing 180 in width keeps the left edge in place and frees 180 at
        // the right for the toggle.
        caption->anchoredPosition = {-90, 0};
        caption->sizeDelta = {-180, 0};
        ui::Label(*caption, label, theme::kBodyText).alignment = TextAlign::Left;
        Toggle& toggle = ui::MakeToggle(*row, "Toggle", {1, 0.5f}, {-72, 0});
        if (error >= 0) {
            Ref<Cat3Manager> self(&account_);
            toggle.onValueChanged.Add([self, error](bool) {
                if (Cat3Manager* a = self.Get()) a->ClearErrorLabel(error);
            });
        }
        ErrorLine(name, error, 0, kFormWidth);
        return toggle;
    }

    void Next() { y_ += kRowPitch; }

private:
    float Centre() const { return y_ + theme::kTouchMin / 2; }

    void ErrorLine(const std::string& name, int error, float x, float width) {
        // Has to come before the cast below, which would turn -1 into a huge index.
        if (error < 0) return;
        NodePtr line =
            ui::Anchored(content_, name + "Error", kTop,
                         {x, y_ + theme::kTouchMin + 4 + kErrorHeight / 2}, {width, kErrorHeight});
        Text& text = ui::Label(*line, "", kErrorStyle);
        text.alignment = TextAlign::Left;
        account_.errorLabels[static_cast<std::size_t>(error)] = &text;
    }

    Node& content_;
    Cat3Manager& account_;
    float y_ = 20;
};

}  // namespace

void BuildRegisterPage(Node& page, Cat3Manager& account) {
    NodePtr view = ui::Anchored(page, "Scroll", kTop, {0, kViewTop + kViewHeight / 2},
                                {Engine::kCanvasWidth, kViewHeight});
    view->AddComponent<RectMask>();
    auto& scroll = view->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    NodePtr content = ui::Anchored(*view, "Content", kTop, {0, 0}, {Engine::kCanvasWidth, 0});
    // The pivot lies on the top edge, as do the rows' anchors, so setting the height at the end
    // stretches the content downwards and leaves the placed rows where they are.
    content->pivot = {0.5f, 0};
    scroll.content = content->Weak();

    Form form(*content, account);
    Ref<Cat3Manager> self(&account);
    // Centre offset of a half-width control. With g for kGap, a half is (1000 - g) / 2 wide and
    // centred (1000 + g) / 4 from the middle, so the outer edges meet -500 and 500 and g stays
    // free between the two.
    const float half = (kHalfWidth + theme::kGap) / 2;

    account.register_email = &form.Input("Email", "E-mail", 3);
    form.Next();
    account.register_fname = &form.Input("FirstName", "First name", 1);
    form.Next();
    account.register_lname = &form.Input("LastName", "Last name", 2);
    form.Next();
    // 140 narrower than the form, to leave room for the eye centred at x = 440. The toggle has to
    // be placed before Next, while form.y() is still the top of this row.
    InputField& password = form.Input("Password", "Password", 4, -70, kFormWidth - 140);
    password.contentType = InputField::ContentType::Password;
    account.register_password = &password;
    // The eye beside the password, as on the login form: on while the password is masked.
    Toggle& toggle = ShowPasswordToggle(*content, {kFormWidth / 2 - 60, form.y() + 60});
    toggle.onValueChanged.Add([self](bool) {
        if (Cat3Manager* a = self.Get()) a->ShowPassword();
    });
    account.showpassToggle = &toggle;
    form.Next();
    InputField& confirm = form.Input("Confirm", "Confirm password", 5);
    confirm.contentType = InputField::ContentType::Password;
    account.register_confirm = &confirm;
    form.Next();

    Image* flag = nullptr;
    account.register_countryTxt =
        &form.Picker("Country", 0, &Cat3Manager::ClickCountriesDropdown, 0, kFormWidth, &flag);
    account.register_countryFlagImg = flag;
    form.Next();
    account.register_bdayTxt = &form.Picker("Birthday", 7, &Cat3Manager::ClickBdayButton);
    form.Next();
    account.register_genderTxt =
        &form.Picker("Gender", 6, &Cat3Manager::ClickGenderDropdown, -half, kHalfWidth);
    account.register_unitsTxt =
        &form.Picker("Units", 8, &Cat3Manager::ClickUnitsDropdown, half, kHalfWidth);
    form.Next();
    account.register_heightTxt =
        &form.Picker("Height", 9, &Cat3Manager::ClickHeightDropdown, -half, kHalfWidth);
    account.register_weightTxt =
        &form.Picker("Weight", 10, &Cat3Manager::ClickWeightDropdown, half, kHalfWidth);
    form.Next();

    account.terms = &form.Switch("Terms", "I accept the terms of use", 11);
    form.Next();
    account.privacy = &form.Switch("Privacy", "I accept the privacy policy", 12);
    form.Next();
    account.newsletter = &form.Switch("Newsletter", "Send me the newsletter", -1);
    // Skip and not Next, as the newsletter row has no error line to leave room for. Eleven calls
    // of Next have put that row's top at 20 + 11 * kRowPitch.
    form.Skip(theme::kTouchMin + 60);

    NodePtr send =
        ui::MakeButton(*content, "RegisterButton", kTop, {0, form.y() + 60},
                       {kFormWidth, theme::kTouchMin}, "CREATE ACCOUNT", theme::kPrimaryButton);
    send->GetComponent<Button>()->onClick.Add([self] {
        if (Cat3Manager* a = self.Get()) a->RegisterButtonClick();
    });
    form.Skip(theme::kTouchMin + 80);
    // The final y, past the button and some room under it, replaces the height of 0 given at
    // creation. A row added to the form must come before this line to be counted.
    content->sizeDelta = {Engine::kCanvasWidth, form.y()};

    // What the form shows before its first reset.
    account.register_countryTxt->text = "Country";
    // This flag is created visible, unlike the one on the details form, so it needs a sprite from
    // the start.
    account.register_countryFlagImg->sprite = "directions_bike";
    account.register_bdayTxt->text = "Birthday";
    account.register_genderTxt->text = "Gender";
    account.register_unitsTxt->text = "Units";
    account.register_heightTxt->text = "Height";
    account.register_weightTxt->text = "Weight";
}

}  // namespace nolvi
