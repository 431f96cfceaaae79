/*
 * Runs the app's shell: keeps the pages by key, switches between them, shows popups and starts
 * queued image loads. Awake has to build the page history first, since OpenPage and GoBack return
 * at once without it. A switch goes through OpenPage, which either swaps the pages on the spot or
 * starts the Slide routine; slide_ and block_ record what is still running, and
 * switchingBetweenScreens is derived from them. Custom popups share one alert object, and
 * popupSerial_ tells a pressed button whether its own popup is still up.
 */
#include "app/PageManager.h"

#include <algorithm>

#include "app/SidePanel.h"
#include "app/Spinner.h"
#include "app/VerticalOptionsPopup.h"
#include "backend/Cat3Manager.h"
#include "backend/WebImage.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Tween.h"
#include "platform/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/CatXRiding.h"

namespace nolvi {

const std::string PageManager::kStorePageUrlKey = "StorePageUrl";
const std::string PageManager::kDefaultStorePageUrl = "https://nolvi.app/download";

namespace {

constexpr double kSlideSeconds = 0.4;
constexpr double kInputBlockSeconds = 0.5;
constexpr double kInternetCheckSeconds = 2;

// A node that is gone or already marked destroyed is skipped, so callers need no check of their
// own.
void SetShown(const NodeRef& ref, bool shown) {
    if (auto n = ref.lock(); n && !n->IsDestroyed()) n->SetActive(shown);
}

}  // namespace

// --- CustomPopupButton ---------------------------------------------------------------------------

PageManager::CustomPopupButton::CustomPopupButton(std::string name, std::function<void()> cb,
                                                  bool close)
    : BtnName(std::move(name)), BtnCallBack(std::move(cb)), OnClickClosePopup(close) {}

PageManager::CustomPopupButton::CustomPopupButton(std::string name,
                                                  std::function<void(const std::string&)> cb,
                                                  bool close)
    : BtnName(std::move(name)), BtnCallBackString(std::move(cb)), OnClickClosePopup(close) {}

// Each constructor sets one of the two callbacks. The other stays empty and has to be tested,
// since calling an empty std::function throws.
void PageManager::CustomPopupButton::BtnClicked(const std::string& stringValue) const {
    if (BtnCallBack) BtnCallBack();
    if (BtnCallBackString) BtnCallBackString(stringValue);
}

// --- Start-up ------------------------------------------------------------------------------------

PageManager::PageManager() {
    wantsUpdate_ = true;
}

void PageManager::Awake() {
    if (!ClaimInstance()) return;
    // Image views below the shell hand their display jobs over from now on.
    imageJobToken_ =
        WebImage::onDisplayRequested.Add([this](WebImage& view, const std::string& url) {
            if (!jobQueue) jobQueue.emplace();
            jobQueue->emplace(Ref<WebImage>(&view), url);
        });
    // Emplacing over an existing queue destroys it, so jobs still waiting are dropped.
    imageClearToken_ = WebImage::onQueueCleared.Add([this] { jobQueue.emplace(); });
    preloadAddToken_ =
        WebImage::onPreloadRequested.Add([this](WebImage& view, const std::string& url) {
            if (!preloadWebimageQueue) preloadWebimageQueue.emplace();
            preloadWebimageQueue->emplace(Ref<WebImage>(&view), url);
        });
    preloadTakeToken_ = WebImage::onPreloadJobWanted.Add([this](std::optional<std::string>& job) {
        // A job that is already filled in is left alone, so an earlier listener's answer stands.
        // Only the address is handed out; the view queued with it is dropped by the pop.
        if (job || !preloadWebimageQueue || preloadWebimageQueue->empty()) return;
        job = std::move(preloadWebimageQueue->front().second);
        preloadWebimageQueue->pop();
    });
    if (!spinnerTemplate) MakeSpinnerTemplate();
    WebImage::spinnerTemplate = [this]() -> const Spinner* { return spinnerTemplate.Get(); };

    // Every page under the parent registers itself and hides.
    if (auto parent = pagesParent.lock()) parent->SetActive(true);

    Platform& platform = GetEngine().GetPlatform();
    // The presence of the key decides, whatever its value: with it the start page is looked up as
    // 7-0, without it as 2-0.
    const bool privateServer =
        platform.settings && platform.settings->HasKey("CustomPrivateEventServer");
    MAPage* start = privateServer ? GetPage("7", "0") : GetPage("2", "0");
    if (!start) Log::Error("PageManager: the start page is not registered");
    PageStackManagement = std::make_unique<PageStackManager>(pagesStackCapacity, start);

    if (pageRegister)
        for (auto& [key, page] : *pageRegister)
            if (auto* p = page.Get()) p->GetNode().SetActive(false);

    GetEngine().SetTargetFrameRate(120);
    if (platform.device) platform.device->SetNeverSleep(true);
    WebImage::CleanCache();
    // The empty name matches whatever is up, so this also hides an alert object left visible in
    // the scene.
    HideCustomPopup("");

    // The rest and slide-start positions come from the account pages' layout. They are read
    // here rather than on the first frame, so a page that another component opens on the first
    // frame already lands at rest.
    if (auto* account = cat3Manager.Get();
        account && account->pages.size() >= 2 && account->pages[0] && account->pages[1]) {
        initAnchorPos = account->pages[0]->GetNode().anchoredPosition;
        const Vec2 right = account->pages[1]->GetNode().anchoredPosition;
        initAnchorPosRight = {right.x, right.y, 0};
    } else {
        Log::Warning("PageManager: the account pages are missing; pages rest at the origin");
    }
    lowMemoryToken_ = GetEngine().onLowMemory.Add([this] { OnLowMemory(); });
}

void PageManager::OnDestroy() {
    if (!ReleaseInstance()) return;
    // These listeners and the spinner lookup capture a raw this, so leaving one in place would let
    // it run on a destroyed manager.
    GetEngine().onLowMemory.Remove(lowMemoryToken_);
    WebImage::onDisplayRequested.Remove(imageJobToken_);
    WebImage::onQueueCleared.Remove(imageClearToken_);
    WebImage::onPreloadRequested.Remove(preloadAddToken_);
    WebImage::onPreloadJobWanted.Remove(preloadTakeToken_);
    WebImage::spinnerTemplate = nullptr;
}

// --- Page register -------------------------------------------------------------------------------

void PageManager::RegisterPage(MAPage* page) {
    if (!page) return;
    if (!pageRegister) pageRegister.emplace();
    const std::string key = page->Key();
    auto it = pageRegister->find(key);
    // The first live page keeps its key. An entry whose page has been destroyed holds an empty Ref
    // and counts as free, so a new page can take the key over.
    if (it != pageRegister->end() && it->second) {
        Log::Error("PageManager: a page is registered under " + key + " already; " +
                   page->GetNode().Name() + " is not");
        return;
    }
    (*pageRegister)[key] = page;
}

// The key is category and id joined by a dash: "2" and "0" look up "2-0". A page destroyed since
// it registered gives null, just as an unknown key does.
MAPage* PageManager::GetPage(const std::string& cat, const std::string& id) {
    if (!pageRegister) return nullptr;
    auto it = pageRegister->find(cat + "-" + id);
    return it == pageRegister->end() ? nullptr : it->second.Get();
}

// --- Navigation ----------------------------------------------------------------------------------

void PageManager::JumpToPage(const std::string& cat, const std::string& id) {
    MAPage* page = GetPage(cat, id);
    if (!page) {
        Log::Error("Jump to page: Page not found, Id: " + id);
        return;
    }
    OpenPage(page, false);
}

void PageManager::JumpToPage(MAPage* page) {
    OpenPage(page, false);
}

// Without the marker the edge counts as 0, so a forward slide then starts at x 0.
float PageManager::RightEdgeX() const {
    auto edge = righScreenEdge.lock();
    return edge ? edge->anchoredPosition.x : 0.f;
}

// The category decides the kind of switch: another category, or no current page, swaps at once,
// while the same category slides. Going forward, the page joins the history here; going back, the
// history is left untouched for GoBack to cut after this returns.
void PageManager::OpenPage(MAPage* page, bool back) {
    if (!page || !PageStackManagement) return;
    // Tested before EndSwitchInProgress, so that opening the page that is already current leaves
    // its running slide and input block alone.
    if (page == PageStackManagement->CurrentPage()) return;
    EndSwitchInProgress(page);
    MAPage* current = PageStackManagement->CurrentPage();
    if (page == current) return;  // a page's hide listener opened it meanwhile
    const std::string previousCategory = current ? current->category : "";

    SidePanel* panel = sidePanel.Get();
    if (panel) panel->ActivateMenuButton(page->category);
    // A page reached going back may still lie where an earlier slide left it.
    if (back) page->GetNode().anchoredPosition = initAnchorPos;
    page->GetNode().SetActive(true);
    if (panel) {
        if (page->useBackButton)
            panel->ShowBackButton(page);
        else
            panel->HideBackButton(page);
    }

    if (page->category != previousCategory || !current) {
        if (current) current->GetNode().SetActive(false);
        if (back)
            StartInputBlock(page);  // the caller cuts the history
        else
            PageStackManagement->AddPageToStack(page);
        // Going forward, this places the page just added. Going back, the history is not cut yet,
        // so it puts the page being left at rest; the page arrived at was placed further up.
        if (MAPage* now = PageStackManagement->CurrentPage())
            now->GetNode().anchoredPosition = initAnchorPos;
        return;
    }

    // Both pages refuse input while they move. Slide lifts the block of the page left and passes
    // the other page on to StartInputBlock.
    current->BlockScreen(true);
    page->BlockScreen(true);
    Tweens& tweens = GetEngine().GetTweens();
    Node* moving = nullptr;
    Vec2 to;
    if (!back) {
        // Going forward, the new page moves in over the old one, which stays put. It joins the
        // history before the tween starts, so it is already current during the slide, and that is
        // how EndSwitchInProgress knows which page to bring to rest.
        moving = &page->GetNode();
        moving->SetAsLastSibling();
        moving->anchoredPosition = {RightEdgeX(), initAnchorPosRight.y};
        PageStackManagement->AddPageToStack(page);
        to = initAnchorPos;
    } else {
        // The page left slides off in front, uncovering the page behind it.
        moving = &current->GetNode();
        moving->SetAsLastSibling();
        moving->anchoredPosition = {initAnchorPosRight.x, initAnchorPosRight.y};
        // With the edge marker at 500 the page left travels to x 1000. Its y is kept, so it moves
        // sideways only.
        to = {2 * RightEdgeX(), moving->anchoredPosition.y};
    }
    // A tween still running on this node would go on writing its position against the new one. It
    // has to be killed before the new tween is made, or that one would be killed too.
    tweens.KillAll(*moving);
    slide_ = SlideInProgress{
        current, page, tweens.AnchorPos(*moving, to, kSlideSeconds, Ease::OutCubic), {}};
    RefreshSwitching();
    RoutineHandle routine = StartCoroutine(Slide(current, page));
    // Slide resets slide_ when it ends, so the handle is stored only if the record still exists
    // once StartCoroutine returns.
    if (slide_) slide_->routine = routine;
}

// Each record is moved out and its optional reset before pages are touched, because hiding a page
// can run a listener that opens another one, and that nested call must find no switch in progress.
void PageManager::EndSwitchInProgress(const MAPage* opening) {
    if (block_) {
        BlockInProgress block = std::move(*block_);
        block_.reset();
        StopCoroutine(block.routine);
        if (auto* p = block.page.Get()) p->BlockScreen(false);
    }
    if (slide_) {
        SlideInProgress slide = std::move(*slide_);
        slide_.reset();
        slide.tween.Kill();
        StopCoroutine(slide.routine);
        MAPage* current = PageStackManagement->CurrentPage();
        // The current page snaps to rest, the page about to open stays shown, and any other is
        // hidden. If a slide from A to B is cut short by opening C, B lands at rest and A is
        // hidden; if A itself is opened again, A stays active and B still lands at rest.
        for (auto* p : {slide.left.Get(), slide.page.Get()}) {
            if (!p) continue;
            p->BlockScreen(false);
            if (p == current)
                p->GetNode().anchoredPosition = initAnchorPos;
            else if (p != opening)
                p->GetNode().SetActive(false);
        }
    }
    RefreshSwitching();
}

// Holds both pages as Refs, since either may be destroyed while the tween runs. The page left is
// hidden only at the end, because it remains visible during the slide.
Routine PageManager::Slide(Ref<MAPage> left, Ref<MAPage> page) {
    // Polled by frame: a capturing predicate in the co_await expression is destroyed twice
    // by GCC 12.
    while (slide_ && slide_->tween.IsPlaying()) co_await NextFrame();
    // Done with first: what follows may run page listeners that open another page.
    slide_.reset();
    RefreshSwitching();
    MAPage* current = PageStackManagement->CurrentPage();
    if (auto* l = left.Get()) {
        l->BlockScreen(false);
        // A page opened again during the slide stays shown.
        if (l != current) l->GetNode().SetActive(false);
    }
    // A target that is no longer current gets no block: it would land on the page shown.
    if (auto* p = page.Get()) {
        // The current page is read afresh, since hiding the page left may have run a listener that
        // opened yet another page.
        if (p == PageStackManagement->CurrentPage())
            StartInputBlock(p);
        else
            p->BlockScreen(false);
    }
}

// Replaces a block that is still running: the old routine is stopped so it cannot end the new
// block early, and its page is freed unless it is the same page, which simply stays blocked for a
// fresh 0.5 seconds.
void PageManager::StartInputBlock(MAPage* page) {
    if (block_) {
        StopCoroutine(block_->routine);
        if (auto* p = block_->page.Get(); p && p != page) p->BlockScreen(false);
    }
    // Runs here, not on the page, so that hiding the page cannot leave the switch flag set.
    block_ = BlockInProgress{page, {}};
    page->BlockScreen(true);
    RefreshSwitching();
    RoutineHandle routine = StartCoroutine(WaitBlockPage(page), "waitBlockPage");
    if (block_) block_->routine = routine;
}

Routine PageManager::WaitBlockPage(Ref<MAPage> page) {
    // Qualified because the member Wait(bool) hides the timed wait of the namespace.
    co_await nolvi::Wait(kInputBlockSeconds);
    // The record and the flag are cleared before the page is freed, so whatever BlockScreen sets
    // off finds the switch finished.
    block_.reset();
    RefreshSwitching();
    if (auto* p = page.Get()) p->BlockScreen(false);
}

// The flag is derived, so code that sets or resets slide_ or block_ has to call this afterwards; a
// stale true would make GoBack refuse every press.
void PageManager::RefreshSwitching() {
    switchingBetweenScreens = slide_.has_value() || block_.has_value();
}

// A press during a slide or an input block is dropped, not queued. The current page's own rule
// comes before the history: OpenInstead opens its named page by the forward path, without cutting
// the history.
void PageManager::GoBack() {
    if (switchingBetweenScreens || !PageStackManagement) return;
    MAPage* current = PageStackManagement->CurrentPage();
    if (current && current->backRule.kind == BackRule::Kind::OpenInstead) {
        JumpToPage(current->backRule.category, current->backRule.id);
        return;
    }
    MAPage* target = PageStackManagement->GoBackPage(1);
    if (!target) return;
    if (target->backRule.kind == BackRule::Kind::ArriveOpens) {
        // The target is not shown itself; its rule names the page to open in its place. The page
        // left is hidden here because, once the history is cut, OpenPage no longer sees it as the
        // current page.
        if (current) current->GetNode().SetActive(false);
        PageStackManagement->RemovePagesFromStack(target);
        JumpToPage(target->backRule.category, target->backRule.id);
        return;
    }
    OpenPage(target, true);
    // Cut only after OpenPage, which needs the page being left to be current still: with the
    // target current already, it would return without switching.
    PageStackManagement->RemovePagesFromStack(target);
}

void PageManager::OpenUrl(const std::string& url) {
    if (!url::IsWebAddress(url)) {
        Log::Warning("PageManager: only http and https addresses are opened");
        return;
    }
    if (auto& browser = GetEngine().GetPlatform().browser) browser->Open(url);
}

void PageManager::DropDownDeselectPanel(Component* dropd, std::function<void()> deselect) {
    if (auto panel = deselectPanel.lock()) {
        panel->SetActive(true);
        panel->SetAsLastSibling();
    }
    activeDropDown = dropd;
    activeDropDownDeselect_ = std::move(deselect);
}

void PageManager::DisableDropDown() {
    SetShown(deselectPanel, false);
    // The callback is taken out and the state cleared before it runs, so a deselect that opens
    // another drop-down does not have the new entry wiped. A moved-from std::function has an
    // unspecified value, hence the explicit null. Whether the drop-down still exists must be read
    // before Reset.
    auto deselect = std::move(activeDropDownDeselect_);
    activeDropDownDeselect_ = nullptr;
    const bool alive = static_cast<bool>(activeDropDown);
    activeDropDown.Reset();
    if (alive && deselect) deselect();
}

// --- Per frame -----------------------------------------------------------------------------------

void PageManager::Update() {
    CheckInternetConnection();
    PumpImages();
}

namespace {
bool InternetReachable() {
    auto& device = Engine::Get().GetPlatform().device;
    // Without a device object the network counts as reachable, so the watch is not started.
    return !device || device->InternetReachable();
}
}  // namespace

void PageManager::CheckInternetConnection() {
    // This runs each frame, so the test for a running watch keeps one outage from starting a new
    // routine on every frame.
    if (internetWatch_.Running() || InternetReachable()) return;
    internetWatch_ = StartCoroutine(InternetWatch(), "CheckInternetConnection");
}

// The first wait lets a drop shorter than 2 seconds pass without a popup. After that the state is
// read every 2 seconds, so the popup can stay up to about 2 seconds after the connection returns.
Routine PageManager::InternetWatch() {
    co_await nolvi::Wait(kInternetCheckSeconds);
    while (!InternetReachable()) {
        if (auto popup = NoInternetPopUp.lock()) {
            popup->SetActive(true);
            // Raised again on each round, so a window opened later covers it for one interval at
            // most.
            popup->SetAsLastSibling();
        }
        co_await nolvi::Wait(kInternetCheckSeconds);
    }
    SetShown(NoInternetPopUp, false);
}

// Takes one job per call, so ten queued views need ten frames. A job whose view is gone still uses
// up its frame.
void PageManager::PumpImages() {
    if (!jobQueue || jobQueue->empty()) return;
    // The job is moved out and popped before the load starts, so a load that queues more jobs or
    // clears the queue cannot destroy the job in use.
    ImageJob job = std::move(jobQueue->front());
    jobQueue->pop();
    WebImage* view = job.first.Get();
    if (!view) return;  // destroyed before its turn
    view->StartLoad(job.second);
    if (!allWebImageLoaded) allWebImageLoaded.emplace();
    // A view is listed once however often it loads, so OnLowMemory clears it once per warning.
    if (std::find(allWebImageLoaded->begin(), allWebImageLoaded->end(), job.first) ==
        allWebImageLoaded->end())
        allWebImageLoaded->push_back(job.first);
}

// Builds a hidden 90 by 90 node as the template. Its image takes no raycasts, so touches pass to
// what lies beneath.
void PageManager::MakeSpinnerTemplate() {
    NodePtr node = ui::Anchored(GetNode(), "WebImageSpinner", {0.5f, 0.5f}, {0, 0}, {90, 90});
    node->SetActive(false);
    auto& wheel = node->AddComponent<Image>();
    // A glyph the renderer draws.
    wheel.sprite = "refresh";
    wheel.color = theme::kTextDim;
    wheel.raycastTarget = false;
    spinnerTemplate = &node->AddComponent<Spinner>();
}

void PageManager::OnLowMemory() {
    Log::Info("memory warning");
    if (!allWebImageLoaded) return;
    // Works on a copy, so a change to allWebImageLoaded during Clear cannot upset the loop.
    // Entries of destroyed views are erased from the kept list; live views stay in it and are
    // cleared again at the next warning.
    const auto views = *allWebImageLoaded;
    std::erase_if(*allWebImageLoaded, [](const Ref<WebImage>& v) { return !v; });
    for (const auto& v : views)
        if (auto* view = v.Get()) view->Clear();
}

// --- Popups --------------------------------------------------------------------------------------

void PageManager::ShowCustomPopup(const std::string& title, const std::string& msg,
                                  const std::vector<CustomPopupButton>& btnsList,
                                  const std::string& popupName, bool loadingIndicator,
                                  float /*bodyHeight: the layout sizes the body itself*/) {
    // A named popup that is already up stays as it is, so repeated requests do not rebuild it.
    // Unnamed popups skip this test and replace what is shown.
    if (!popupName.empty() && currentPopupName == popupName) return;
    HideAllPopups("");
    ++popupSerial_;
    currentPopupName = popupName;
    if (auto* label = alertTitleLabel.Get()) label->text = title;
    if (auto* label = alertMessageLabel.Get()) {
        label->text = msg;
        label->GetNode().SetActive(!msg.empty());
    }
    SetShown(spinnerObject, loadingIndicator);
    InputField* field = alertInputField.Get();
    if (field) {
        // Text typed into an earlier popup must not reach this one's buttons. The field stays
        // hidden unless one of the buttons has a callback that takes its text.
        field->SetTextWithoutNotify("");
        field->GetNode().SetActive(false);
    }

    if (!btnsList.empty()) {
        const bool takesText = std::any_of(btnsList.begin(), btnsList.end(),
                                           [](const auto& b) { return bool(b.BtnCallBackString); });
        if (field && takesText) field->GetNode().SetActive(true);
        auto tmpl = alertButtonTemplate.lock();
        auto container = alertButtonsContainer.lock();
        if (tmpl && container) {
            // Each button remembers the serial of its popup. Say it is 8: if the button's action
            // shows another popup, hiding makes it 9 and showing makes it 10, so OnPopupButton
            // finds 8 is out of date and leaves the new popup up.
            const std::uint64_t serial = popupSerial_;
            for (const auto& b : btnsList) {
                NodePtr copy = GetEngine().Instantiate(*tmpl, container.get());
                copy->SetName(b.BtnName);
                if (Node* first = copy->Child(0))
                    if (auto* label = first->GetComponent<Text>()) label->text = b.BtnName;
                // The listener holds its own copy of b and a Ref to the manager, since the
                // caller's list and the manager may both be gone when the button is pressed.
                if (auto* button = copy->GetComponent<Button>())
                    button->onClick.Add([self = Ref<PageManager>(this), b, serial] {
                        if (auto* pm = self.Get()) pm->OnPopupButton(b, serial);
                    });
                copy->SetActive(true);
                currentAlertCustomBtns.push_back(copy->Weak());
            }
        }
    } else {
        // A hidden container takes no room in FitCustomPopup. HideCustomPopup shows it again for
        // the next popup.
        SetShown(alertButtonsContainer, false);
    }

    // Has to follow the switching on and off of the parts above, since only the active ones are
    // measured and stacked.
    FitCustomPopup();
    if (auto alert = alertObject.lock()) {
        alert->SetActive(true);
        alert->SetAsLastSibling();
    }
    if (auto* panel = sidePanel.Get()) {
        panel->Block();
        panel->StayInFront();
    }
}

// Parts are gathered in the order title, message, spinner, input field, buttons; one that is
// missing or hidden is left out. Text heights are measured at each label's present width and
// written to the node before the stacking.
void PageManager::FitCustomPopup() {
    auto alert = alertObject.lock();
    if (!alert) return;
    std::vector<Node*> stack;
    for (Text* text : {alertTitleLabel.Get(), alertMessageLabel.Get()}) {
        if (!text || text->text.empty() || !text->GetNode().ActiveSelf()) continue;
        Node& node = text->GetNode();
        node.sizeDelta.y =
            ui::TextHeight(text->text, {text->fontSize, text->color, text->bold}, node.sizeDelta.x);
        stack.push_back(&node);
    }
    for (Node* part :
         {spinnerObject.lock().get(), alertInputField ? &alertInputField.Get()->GetNode() : nullptr,
          alertButtonsContainer.lock().get()})
        if (part && part->ActiveSelf()) stack.push_back(part);
    const float height = ui::StackCentred(stack, theme::kPopup.padding / 2);
    // Padding is added above and below the stack: a stack 300 high with a padding of 40 gives a
    // box of 380.
    if (Node* box = alert->Find("Box")) box->sizeDelta.y = height + 2 * theme::kPopup.padding;
}

void PageManager::OnPopupButton(const CustomPopupButton& button, std::uint64_t serial) {
    const InputField* field = alertInputField.Get();
    // The conditional yields a copy of the text, so an action that opens another popup, and so
    // empties the field, does not change the string it was given.
    button.BtnClicked(field ? field->GetText() : std::string());
    // An action that opened another popup leaves that one up.
    if (button.OnClickClosePopup && serial == popupSerial_) HideCustomPopup("");
}

// An empty name closes whatever is up; any other name closes only the popup that carries it, and a
// mismatch changes nothing, not even the serial.
void PageManager::HideCustomPopup(const std::string& name) {
    if (!name.empty() && currentPopupName != name) return;
    ++popupSerial_;
    currentPopupName.reset();
    // Destroyed at the end of the frame, so a button may close its own popup.
    for (auto& ref : currentAlertCustomBtns)
        if (auto btn = ref.lock()) {
            // Hidden at once because the destruction comes later; otherwise the old buttons would
            // still show beside those of a popup opened in the same frame.
            btn->SetActive(false);
            GetEngine().Destroy(btn.get());
        }
    currentAlertCustomBtns.clear();
    SetShown(alertObject, false);
    SetShown(alertButtonsContainer, true);
    if (auto* panel = sidePanel.Get()) panel->UnBlock();
}

// The name filters the custom popup only; the vertical options popup is closed whatever name is
// given.
void PageManager::HideAllPopups(const std::string& customPopupName) {
    HideCustomPopup(customPopupName);
    if (auto* popup = verticalOptionsPopup.Get()) popup->Close();
    verticalOptionsPopup.Reset();
}

void PageManager::ShowVerticalOptionsPopup(const std::string& title,
                                           const std::vector<CustomPopupButton>& btnsList,
                                           bool withCloseBtn) {
    HideAllPopups("");
    auto tmpl = verticalOptionsPopupTemplate.lock();
    if (!tmpl) return;
    auto alert = alertObject.lock();
    // The popup becomes a sibling of the alert, or a child of this node when there is no alert or
    // it has no parent.
    Node* parent = alert && alert->Parent() ? alert->Parent() : &GetNode();
    NodePtr copy = GetEngine().Instantiate(*tmpl, parent);
    copy->SetName("VerticalOptionsPopup");
    copy->SetActive(true);
    copy->SetAsLastSibling();
    auto* popup = copy->GetComponent<VerticalOptionsPopup>();
    if (!popup) return;
    verticalOptionsPopup = popup;
    std::function<void()> close;
    if (withCloseBtn)
        close = [self = Ref<PageManager>(this)] {
            if (auto* pm = self.Get()) pm->HideAllPopups("");
        };
    popup->Initialize(title, btnsList, close);
}

void PageManager::ShowCustomPredefinedMessage(CustomPredefinedMessage msg) {
    switch (msg) {
        case CustomPredefinedMessage::None:
            return;
        case CustomPredefinedMessage::ServerDown:
            // With no buttons the user cannot dismiss this popup; it stays until code hides it or
            // shows another.
            ShowCustomPopup("", "Server status is down, please try again later.", {}, "", false,
                            200);
            if (MobileGateway* gateway = MobileGateway::instance)
                gateway->SendNav("server_status", "500");
            return;
        case CustomPredefinedMessage::ServerError:
            // The name makes repeated calls leave the popup alone while it is up, and lets
            // HideCustomPopup("ServerError") close this one without touching another.
            ShowCustomPopup("", "There was an error connecting to the server, reconnecting...", {},
                            "ServerError", true, 200);
            return;
        case CustomPredefinedMessage::UpdateClient: {
            auto openStore = [self = Ref<PageManager>(this)] {
                PageManager* pm = self.Get();
                if (!pm) return;
                auto& settings = pm->GetEngine().GetPlatform().settings;
                std::string store =
                    settings ? settings->GetString(kStorePageUrlKey, kDefaultStorePageUrl)
                             : kDefaultStorePageUrl;
                // This popup cannot be closed, so a store address the browser may not open
                // would leave the user with no way on.
                if (!url::IsWebAddress(store)) {
                    Log::Warning(
                        "PageManager: the stored store address is not a web address; opening "
                        "the default store page");
                    store = kDefaultStorePageUrl;
                }
                pm->OpenUrl(store);
            };
            // The false keeps the popup up after OK, so the store can be opened again on return to
            // the app.
            ShowCustomPopup("",
                            "We've upgraded. Please take a moment to download the latest version "
                            "of Nolvi Cycling #trovexa",
                            {CustomPopupButton("OK", std::function<void()>(openStore), false)}, "",
                            false, 200);
            return;
        }
        case CustomPredefinedMessage::UserInfoUpdateWarning:
            // Outside a ride, or without the riding component, no warning is shown.
            if (!CatXRiding || !CatXRiding->IsCurrentlyRiding()) return;
            // The empty callback is written with its type because a bare nullptr would fit both
            // constructors. The button does nothing but close the popup.
            ShowCustomPopup("", "These changes will apply starting your next ride.",
                            {CustomPopupButton("OK", std::function<void()>(), true)}, "", false,
                            200);
            return;
    }
}

// The overlay is raised each time it is shown, so it also covers popups opened before it among its
// siblings; the side panel is blocked for as long and brought forward after it.
void PageManager::Wait(bool visible) {
    if (auto screen = waitScreen.lock()) {
        screen->SetActive(visible);
        if (visible) screen->SetAsLastSibling();
    }
    if (auto* panel = sidePanel.Get()) {
        if (visible) {
            panel->Block();
            panel->StayInFront();
        } else {
            panel->UnBlock();
        }
    }
}

}  // namespace nolvi
