#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "app/MAPage.h"
#include "app/PageManagerUnits.h"
#include "app/PageStackManager.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "platform/SingleInstance.h"
#include "platform/Tween.h"

namespace nolvi {

class Cat1Screen;
class Cat2Home;
class Cat3Manager;
class Cat4Equipment;
class Cat5Manager;
class Cat6Manager;
class Cat8Manager;
class Cat9Manager;
class CatXRiding;
class InputField;
class LoginManager;
class SidePanel;
class Text;
class VerticalOptionsPopup;
class Spinner;
class WebImage;

// The shell of the app, on the scene object "MobileAPP": the page register and history, page
// switches with their slides and input blocks, the popups and the wait overlay, the
// reachability watch and the pump of the image queue.
class PageManager : public Component, public SingleInstance<PageManager>, public PageManagerUnits {
public:
    enum class CustomPredefinedMessage {
        None = 0,
        ServerDown = 1,
        ServerError = 2,
        UpdateClient = 3,
        UserInfoUpdateWarning = 4
    };

    // One button of the custom popup.
    struct CustomPopupButton {
        std::string BtnName;
        std::function<void()> BtnCallBack;
        // Receives the text of the popup's input field.
        std::function<void(const std::string&)> BtnCallBackString;
        bool OnClickClosePopup = true;

        CustomPopupButton(std::string name, std::function<void()> cb, bool close);
        CustomPopupButton(std::string name, std::function<void(const std::string&)> cb, bool close);
        void BtnClicked(const std::string& stringValue) const;
    };

    using PageDictionnary = std::map<std::string, Ref<MAPage>>;
    using ImageJob = std::pair<Ref<WebImage>, std::string>;

    // The settings key of the address of the app's page in the app store, and its default.
    static const std::string kStorePageUrlKey;
    static const std::string kDefaultStorePageUrl;

    PageManager();

    // --- Scene references --------------------------------------------------------------------
    Ref<::nolvi::Cat1Screen> Cat1Screen;
    Ref<Cat2Home> cat2Home;
    Ref<Cat3Manager> cat3Manager;
    Ref<Cat4Equipment> cat4Equipment;
    Ref<Cat5Manager> cat5Manager;
    Ref<::nolvi::Cat6Manager> Cat6Manager;
    Ref<::nolvi::Cat8Manager> Cat8Manager;
    Ref<::nolvi::Cat9Manager> Cat9Manager;
    Ref<::nolvi::CatXRiding> CatXRiding;
    Ref<LoginManager> loginManager;
    Ref<SidePanel> sidePanel;

    // --- Pages and navigation ----------------------------------------------------------------
    std::optional<PageDictionnary> pageRegister;
    std::unique_ptr<PageStackManager> PageStackManagement;
    int pagesStackCapacity = 4;
    // Set while a slide runs and during the input block after a page switch.
    bool switchingBetweenScreens = false;
    // The rest position of a page, and where a slide starts (x replaced by the right edge).
    Vec2 initAnchorPos;
    Vec3 initAnchorPosRight;
    // A marker whose anchored x is the right edge of the screen.
    NodeRef righScreenEdge;
    NodeRef pagesParent;
    // A full-screen touch catcher under an open drop-down list.
    NodeRef deselectPanel;
    Ref<Component> activeDropDown;

    // --- Image pump --------------------------------------------------------------------------
    std::optional<std::queue<ImageJob>> jobQueue;
    std::optional<std::queue<ImageJob>> preloadWebimageQueue;
    std::optional<std::vector<Ref<WebImage>>> allWebImageLoaded;
    // What a loading image view shows; a plain one is made when the scene sets none.
    Ref<Spinner> spinnerTemplate;

    // --- Scene colours -------------------------------------------------------------------------
    // A chosen start-point row, and the numbered markers of the elevation views and maps.
    Color buttonSelectedColor = Color::Rgb(66, 70, 84);
    Color markerSelectedColor = Color::Rgb(204, 68, 20);
    Color markerUnselectedColor = Color::Rgb(96, 102, 120);

    // --- Reachability ------------------------------------------------------------------------
    NodeRef NoInternetPopUp;

    // --- Popups ------------------------------------------------------------------------------
    NodeRef alertObject;
    Ref<Text> alertTitleLabel;
    Ref<Text> alertMessageLabel;
    NodeRef spinnerObject;
    Ref<InputField> alertInputField;
    NodeRef alertButtonTemplate;
    NodeRef alertButtonsContainer;
    std::vector<NodeRef> currentAlertCustomBtns;
    // The name of the popup that is up ("" when unnamed); empty optional when none is up.
    std::optional<std::string> currentPopupName;
    // Destroys itself when an option closes it, so it is held weakly.
    Ref<VerticalOptionsPopup> verticalOptionsPopup;
    NodeRef verticalOptionsPopupTemplate;
    NodeRef waitScreen;

    // --- Pages ---------------------------------------------------------------------------------
    void RegisterPage(MAPage* page);
    MAPage* GetPage(const std::string& cat, const std::string& id);
    void JumpToPage(const std::string& cat, const std::string& id);
    void JumpToPage(MAPage* page);
    void OpenPage(MAPage* page, bool back);
    void GoBack();
    // Opens http and https addresses in the system browser; anything else is refused.
    void OpenUrl(const std::string& url);
    // A drop-down whose list opened: the deselect panel catches the touches beside the list
    // and runs deselect when it takes one (unless the drop-down is gone by then).
    void DropDownDeselectPanel(Component* dropd, std::function<void()> deselect);
    void DisableDropDown();

    // --- Popups --------------------------------------------------------------------------------
    void ShowCustomPopup(const std::string& title, const std::string& msg,
                         const std::vector<CustomPopupButton>& btnsList,
                         const std::string& popupName = "", bool loadingIndicator = false,
                         float bodyHeight = 200);
    void HideCustomPopup(const std::string& name);
    void HideAllPopups(const std::string& customPopupName);
    void ShowVerticalOptionsPopup(const std::string& title,
                                  const std::vector<CustomPopupButton>& btnsList,
                                  bool withCloseBtn);
    void ShowCustomPredefinedMessage(CustomPredefinedMessage msg);
    void Wait(bool visible);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnLowMemory();
    void CheckInternetConnection();
    Routine InternetWatch();
    void PumpImages();
    // The plain spinner of image views, for a scene that sets no template.
    void MakeSpinnerTemplate();
    // Stacks what the custom popup shows in the middle of the screen and sizes its box to it.
    void FitCustomPopup();
    float RightEdgeX() const;
    void StartInputBlock(MAPage* page);
    Routine WaitBlockPage(Ref<MAPage> page);
    Routine Slide(Ref<MAPage> left, Ref<MAPage> page);
    // Ends a slide and an input block that are still running, at once: a new switch replaces
    // them, so neither their end nor their block may land on the page shown next.
    void EndSwitchInProgress(const MAPage* opening);
    void RefreshSwitching();
    void OnPopupButton(const CustomPopupButton& button, std::uint64_t serial);

    std::uint64_t lowMemoryToken_ = 0;
    std::uint64_t imageJobToken_ = 0;
    std::uint64_t imageClearToken_ = 0;
    std::uint64_t preloadAddToken_ = 0;
    std::uint64_t preloadTakeToken_ = 0;
    RoutineHandle internetWatch_;
    // The running slide (at most one): its two pages, its tween and its routine.
    struct SlideInProgress {
        Ref<MAPage> left, page;
        TweenHandle tween;
        RoutineHandle routine;
    };
    std::optional<SlideInProgress> slide_;
    // The running input block (at most one).
    struct BlockInProgress {
        Ref<MAPage> page;
        RoutineHandle routine;
    };
    std::optional<BlockInProgress> block_;
    // Counts popup openings and closings, so a button knows whether its popup is still up.
    std::uint64_t popupSerial_ = 0;
    std::function<void()> activeDropDownDeselect_;
};

}  // namespace nolvi
