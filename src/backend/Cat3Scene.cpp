/*
 * Builds the account category's pages in code and binds their widgets to one Cat3Manager. The page
 * table is registered first, then the manager is created, and after that the builders fill each
 * page and store pointers to the parts the manager works with. Buttons and toggles reach the
 * manager through a checked reference, so a tap after its end does nothing. The login page, its
 * swiping carousel and the password reset pages are laid out here, while the remaining pages go to
 * builders declared elsewhere.
 */
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "app/SnapPageDots.h"
#include "app/ToggleSpriteSwap.h"
#include "backend/Cat3Manager.h"
#include "backend/Cat3Scenes.h"
#include "backend/LoginLandingPage.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Pager.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "platform/ui/Toggle.h"

namespace nolvi {

// Built once on the first call and shared from then on. BuildCat3Scene looks pages up by category
// and id, such as "3-5", not by position, so the order of rows does not matter to it, but an id it
// asks for must be here. Back on page 8 opens the login page 5 instead of returning to the reset
// form.
const PageTable& Cat3Manager::Table() {
    static const PageTable table = {
        {.category = "3", .id = "0", .title = "Profile", .useBackButton = true},
        {.category = "3", .id = "1", .title = "Details", .useBackButton = true},
        {.category = "3", .id = "2", .title = "Connected services", .useBackButton = true},
        {.category = "3", .id = "3", .title = "Ride history", .useBackButton = true},
        {.category = "3",
         .id = "4",
         .title = "Create account",
         .useBackButton = true,
         .hideMenuButton = true},
        {.category = "3", .id = "6", .title = "FTP settings", .useBackButton = true},
        // The login page carries its own logo; no title, no menu while logged out.
        {.category = "3", .id = "5", .title = "", .hideMenuButton = true},
        {.category = "3",
         .id = "7",
         .title = "Reset password",
         .useBackButton = true,
         .hideMenuButton = true},
        {.category = "3",
         .id = "8",
         .title = "Check your e-mail",
         .useBackButton = true,
         .hideMenuButton = true,
         .back = BackRule::OpenInstead("3", "5")},
    };
    return table;
}

namespace {

// Anchor at the middle of the parent's top edge. Positions then give the node's centre: x counts
// from the middle, y downwards from the top.
constexpr Vec2 kTop{0.5f, 0};
constexpr float kFormWidth = 1000;
constexpr float kCarouselHeight = 740;

// A text link: a touch-sized button without a fill of its own.
NodePtr LinkButton(Node& parent, const std::string& name, Vec2 pos, float width,
                   const std::string& label) {
    // Filled with the page background, so only the text shows while the height stays at the touch
    // minimum.
    static constexpr theme::ButtonStyle kLink{
        theme::kBackground, {theme::kBodySize, theme::kTextDim}, theme::kTouchMin};
    return ui::MakeButton(parent, name, kTop, pos, {width, kLink.height}, label, kLink);
}

// One record for each page of the carousel. Only the second sets a title size; the others keep the
// default of the struct. Designated initializers have to follow the order in which the struct
// declares its fields.
std::vector<LoginLandingPageData> LandingRecords() {
    return {
        {.Title = "Ride anywhere",
         .Header = "Real roads from your living room",
         .Paragraph = "Pick a road, pair your trainer and feel every climb as the slope changes "
                      "under your wheels.",
         .TinyText = "Swipe to see more",
         .BackgroundImage = "terrain",
         .ParahraphImage = "directions_bike"},
        {.Title = "Race together",
         .TitleFontSize = 64,
         .Header = "Group rides and events every day",
         .Paragraph = "Join an event, ride with friends and see every rider on the road beside "
                      "you.",
         .TinyText = "Events for every level",
         .BackgroundImage = "emoji_events",
         .ParahraphImage = "group"},
        {.Title = "Train smarter",
         .Header = "Workouts built on your FTP",
         .Paragraph = "Your trainer follows every interval, so you can focus on the pedals.",
         .TinyText = "Set your FTP in your profile",
         .BackgroundImage = "fitness_center",
         .ParahraphImage = ""},
    };
}

// The label starts empty, for text that is set later. The node stays in the parent's tree, so the
// returned reference lives as long as that node does.
Text& TextNode(Node& parent, const std::string& name, Vec2 pos, Vec2 size,
               const theme::TextStyle& style) {
    NodePtr n = ui::Anchored(parent, name, kTop, pos, size);
    return ui::Label(*n, "", style);
}

// Lays out the viewport, the moving content row, a page template and the dots, then hands them to
// the manager along with the records. With its centre at 180 + 370 = 550 and a height of 740, the
// viewport covers 180 to 920.
void BuildCarousel(Node& page, Cat3Manager& account) {
    NodePtr view = ui::Anchored(page, "LoginLanding", kTop, {0, 180 + kCarouselHeight / 2},
                                {1080, kCarouselHeight});
    // Clips the neighbouring pages that lie outside the viewport.
    view->AddComponent<RectMask>();
    auto& pager = view->AddComponent<Pager>();
    NodePtr content = ui::Anchored(*view, "Content", {0, 0.5f}, {0, 0}, {1080, kCarouselHeight});
    // The row is pinned by its left edge, so it grows to the right as pages are added and the
    // first page stays at the viewport's left side. The width of 1080 is only the start value;
    // fitToChildren adapts it.
    content->pivot = {0, 0.5f};
    auto& row = content->AddComponent<HorizontalLayoutGroup>();
    row.fitToChildren = true;
    pager.content = content->Weak();
    pager.viewport = view->Weak();

    // The template stays inactive beside the pages; copies of it become the pages.
    NodePtr templ =
        ui::Anchored(*view, "LandingPageTemplate", {0, 0.5f}, {0, 0}, {1080, kCarouselHeight});
    templ->SetActive(false);
    auto& ui = templ->AddComponent<LoginLandingPageUITemplate>();
    NodePtr background = ui::Anchored(*templ, "Background", kTop, {0, 230}, {400, 400});
    auto& backgroundImage = background->AddComponent<Image>();
    backgroundImage.color = Color{1, 1, 1, 0.08f};  // a watermark behind the title
    backgroundImage.preserveAspect = true;
    // The picture is decoration and should not catch the touches meant for swiping.
    backgroundImage.raycastTarget = false;
    ui._backgroundImage = &backgroundImage;
    ui._title = &TextNode(*templ, "Title", {0, 200}, {1000, 240}, {80, theme::kText, true});
    ui._header = &TextNode(*templ, "Header", {0, 400}, {1000, 70}, theme::kHeadingText);
    // The picture and the paragraph beside it start at the page margin, as the form does.
    NodePtr picture = ui::Anchored(*templ, "ParagraphImage", kTop, {-445, 540}, {110, 110});
    auto& pictureImage = picture->AddComponent<Image>();
    pictureImage.color = theme::kTextDim;
    pictureImage.preserveAspect = true;
    pictureImage.raycastTarget = false;
    ui._paragraphImage = &pictureImage;
    // 870 wide around 65, the paragraph runs from -370 to 500. The picture ends at -445 + 55 =
    // -390, which leaves a gap of 20, and the right edge meets that of the form.
    Text& paragraph = TextNode(*templ, "Paragraph", {65, 540}, {870, 180}, theme::kBodyText);
    paragraph.alignment = TextAlign::Left;
    ui._paragraph = &paragraph;
    ui._tinyText = &TextNode(*templ, "TinyText", {0, 700}, {1000, 50}, theme::kSecondaryText);

    // The centre is at 180 + 740 + 30 = 950, so 30 below the viewport's lower edge.
    NodePtr dotsRow = ui::Dots(page, "LandingDots", kTop, {0, 180 + kCarouselHeight + 30}, 24, 16);
    auto& dots = dotsRow->AddComponent<SnapPageDots>();
    // Relies on ui::Dots making a child named "Dot" with an Image; the result is used without a
    // test.
    dots.marker = dotsRow->Find("Dot")->GetComponent<Image>();
    dots.focusColor = theme::kAccent;
    dots.defaultColor = theme::kToggleOff;

    account.LoginLandingHScrollSnap = &pager;
    account.LoginLandingPageTemplate = &ui;
    account.LoginLandingPageDots = &dots;
    account.LoginLandingPageData = LandingRecords();
    // The dots follow a page the rider swiped to.
    Ref<SnapPageDots> dotsRef(&dots);
    pager.onPageChanged.Add([dotsRef](int p) {
        if (SnapPageDots* d = dotsRef.Get()) d->FocusToPage(p);
    });
}

// The splash logo and the login form are separate branches of the page, each handed to the manager
// as a weak link, so one can be shown without the other.
void BuildLoginPage(Node& page, Cat3Manager& account) {
    // Shown while the start-up checks run, in the middle of the screen.
    NodePtr splash = ui::Anchored(page, "SplashScreenLogo", {0.5f, 0.5f}, {0, -80}, {600, 420});
    NodePtr logo = ui::Anchored(*splash, "Logo", kTop, {0, 150}, {300, 300});
    auto& glyph = logo->AddComponent<Image>();
    glyph.sprite = "directions_bike";
    glyph.color = theme::kText;
    glyph.preserveAspect = true;
    NodePtr name = ui::Anchored(*splash, "Name", kTop, {0, 370}, {600, 100});
    ui::Label(*name, "NOLVI", {80, theme::kText, true});
    account.SplashScreenLogo = splash->Weak();

    // The carousel belongs to the form: it shows, and so rotates, only with it.
    NodePtr panel = ui::Stretched(page, "loginPrompt");
    account.loginPrompt = panel->Weak();
    BuildCarousel(*panel, account);
    // Centred at 1460 and 880 high, the form covers 1020 to 1900. Its children count from its own
    // top, so the e-mail field at 60 lies at 1080 on the page.
    NodePtr prompt = ui::Anchored(*panel, "Form", kTop, {0, 1460}, {kFormWidth, 880});

    InputField& email = ui::MakeInput(*prompt, "Email", kTop, {0, 60}, {kFormWidth, 120});
    // The placeholder is a weak link; without one the field simply has no hint.
    if (Node* hint = email.placeholder.lock().get()) hint->GetComponent<Text>()->text = "E-mail";
    account.loginInputField = &email;
    // 860 wide around -70, the field runs from -500 to 360. The toggle, 120 wide around 440,
    // starts at 380, so the two share the form's width with a gap of 20.
    InputField& password =
        ui::MakeInput(*prompt, "Password", kTop, {-70, 200}, {kFormWidth - 140, 120});
    // Has to match the toggle's starting state, which is on and means masked.
    password.contentType = InputField::ContentType::Password;
    if (Node* hint = password.placeholder.lock().get())
        hint->GetComponent<Text>()->text = "Password";
    account.passwordInputField = &password;

    Toggle& toggle = ShowPasswordToggle(*prompt, {kFormWidth / 2 - 60, 200});
    account.loginShowpassToggle = &toggle;

    Text& status = TextNode(*prompt, "Status", {0, 305}, {kFormWidth, 60}, theme::kBodyText);
    account.page5_loginStatus = &status;

    Ref<Cat3Manager> self(&account);
    // Turns a manager method without arguments into a click handler. The inner lambda copies the
    // reference and the method pointer, so it stays valid after this function returns.
    auto call = [self](void (Cat3Manager::*fn)()) {
        return [self, fn] {
            if (Cat3Manager* a = self.Get()) (a->*fn)();
        };
    };
    // The new value is ignored, since ShowLoginPassword takes no state. ResetRegisterForm sets
    // this toggle without notification and so does not get here.
    toggle.onValueChanged.Add([self](bool) {
        if (Cat3Manager* a = self.Get()) a->ShowLoginPassword();
    });
    NodePtr login = ui::MakeButton(*prompt, "LoginButton", kTop, {0, 420},
                                   {kFormWidth, theme::kTouchMin}, "LOG IN", theme::kPrimaryButton);
    login->GetComponent<Button>()->onClick.Add(call(&Cat3Manager::LoginButtonClick));
    NodePtr forgot =
        LinkButton(*prompt, "ForgotPassword", {0, 550}, kFormWidth, "Forgot password?");
    // Needs both the manager and its page manager; if either is gone, the tap has no effect.
    forgot->GetComponent<Button>()->onClick.Add([self] {
        if (Cat3Manager* a = self.Get())
            if (PageManager* pm = a->pageManager.Get()) pm->JumpToPage("3", "7");
    });
    // A fresh form each time the rider comes to it.
    NodePtr create =
        ui::MakeButton(*prompt, "CreateAccount", kTop, {-255, 700}, {490, theme::kTouchMin},
                       "Create account", theme::kSecondaryButton);
    // Clearing comes before opening, so the page never appears with old input. The reset also
    // masks the login password again, and it runs even when OpenRegisterPage then refuses.
    create->GetComponent<Button>()->onClick.Add([self] {
        if (Cat3Manager* a = self.Get()) {
            a->ResetRegisterForm();
            a->OpenRegisterPage();
        }
    });
    // Two buttons of 490 around -255 and 255 fill -500 to -10 and 10 to 500, the form's width with
    // a gap of 20.
    NodePtr support = ui::MakeButton(*prompt, "Support", kTop, {255, 700}, {490, theme::kTouchMin},
                                     "Support", theme::kSecondaryButton);
    support->GetComponent<Button>()->onClick.Add(call(&Cat3Manager::OpenMail));
}

// Fills two pages: the request form with its status line, and the confirmation. The request button
// only calls the manager; no page change is wired to it here.
void BuildResetPages(Node& reset, Node& success, Cat3Manager& account) {
    NodePtr intro = ui::Anchored(reset, "Intro", kTop, {0, 420}, {kFormWidth, 160});
    ui::Label(*intro,
              "Enter the e-mail of your account.\nWe will send you a link to choose a "
              "new password.",
              theme::kSecondaryText);
    InputField& email = ui::MakeInput(reset, "Email", kTop, {0, 600}, {kFormWidth, 120});
    if (Node* hint = email.placeholder.lock().get()) hint->GetComponent<Text>()->text = "E-mail";
    account.resetPasswordInputField = &email;
    account.page7_resetPasswordStatus =
        &TextNode(reset, "Status", {0, 710}, {kFormWidth, 60}, theme::kBodyText);
    NodePtr send =
        ui::MakeButton(reset, "ResetButton", kTop, {0, 830}, {kFormWidth, theme::kTouchMin},
                       "RESET PASSWORD", theme::kPrimaryButton);
    Ref<Cat3Manager> self(&account);
    send->GetComponent<Button>()->onClick.Add([self] {
        if (Cat3Manager* a = self.Get()) a->ResetPasswordButtonClick();
    });

    NodePtr icon = ui::Anchored(success, "Icon", kTop, {0, 560}, {220, 220});
    auto& mail = icon->AddComponent<Image>();
    mail.sprite = "mail";
    mail.color = theme::kTextDim;
    mail.preserveAspect = true;
    NodePtr text = ui::Anchored(success, "Message", kTop, {0, 780}, {kFormWidth, 160});
    ui::Label(*text, "We have sent you an e-mail.\nFollow its link to choose a new password.",
              theme::kBodyText);
    NodePtr back =
        ui::MakeButton(success, "BackToLogin", kTop, {0, 960}, {kFormWidth, theme::kTouchMin},
                       "BACK TO LOG IN", theme::kSecondaryButton);
    // Leads to the same login page that the table gives as the back target of this page.
    back->GetComponent<Button>()->onClick.Add([self] {
        if (Cat3Manager* a = self.Get())
            if (PageManager* pm = a->pageManager.Get()) pm->JumpToPage("3", "5");
    });
}

}  // namespace

// Builds a square button with an eye icon and leaves the behaviour to the caller, who must add the
// change listener and start the matching field masked. It stands outside the unnamed namespace so
// that other page builders can use it too.
Toggle& ShowPasswordToggle(Node& parent, Vec2 pos) {
    NodePtr show = ui::Anchored(parent, "ShowPassword", kTop, pos, {120, 120});
    auto& showFill = show->AddComponent<Image>();
    showFill.color = theme::kSurfaceRaised;
    showFill.cornerRadius = theme::kControlRadius;
    auto& toggle = show->AddComponent<Toggle>();
    NodePtr eye = ui::Anchored(*show, "Icon", {0.5f, 0.5f}, {0, 0}, {64, 64});
    auto& eyeImage = eye->AddComponent<Image>();
    eyeImage.sprite = "visibility_off";
    eyeImage.color = theme::kTextDim;
    // Leaves touches to the square behind it, which is the larger target.
    eyeImage.raycastTarget = false;
    toggle.targetGraphic = eye->Weak();
    // Set before a caller can add a listener, so the first state triggers nothing.
    toggle.SetIsOnWithoutNotify(true);  // on: masked
    auto& swap = show->AddComponent<ToggleSpriteSwap>();
    swap.targetToggle = &toggle;
    swap.selectedSprite = "visibility";
    return toggle;
}

// The order matters: the pages must exist before they can be found, and the manager before the
// builders store widgets in it. The results of Find are used without a test, so removing a row
// from Table that is looked up here breaks the start.
void BuildCat3Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat3Manager::Table());
    auto& account = scene.categories.AddChild("Cat3Manager")->AddComponent<Cat3Manager>();
    MAPage* profile = CategoryScene::Find(pages, "3-0");
    MAPage* login = CategoryScene::Find(pages, "3-5");
    MAPage* reset = CategoryScene::Find(pages, "3-7");
    MAPage* success = CategoryScene::Find(pages, "3-8");
    // Four of the nine pages are listed in the manager; the other five are only passed to their
    // builders.
    account.pages = {profile, login, reset, success};
    account.pageManager = &scene.pageManager;
    account.pageResetSuccess = success;
    BuildLoginPage(login->GetNode(), account);
    BuildResetPages(reset->GetNode(), success->GetNode(), account);
    BuildProfilePages(profile->GetNode(), CategoryScene::Find(pages, "3-1")->GetNode(), account);
    BuildRegisterPage(CategoryScene::Find(pages, "3-4")->GetNode(), account);
    BuildHistoryPage(CategoryScene::Find(pages, "3-3")->GetNode(), account);
    BuildSettingsPages(CategoryScene::Find(pages, "3-6")->GetNode(),
                       CategoryScene::Find(pages, "3-2")->GetNode(), account);
    // Set last, so whoever reaches the manager through this pointer finds its pages built and its
    // widgets bound.
    scene.pageManager.cat3Manager = &account;
}

}  // namespace nolvi
