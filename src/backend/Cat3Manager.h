#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/MAPage.h"
#include "app/PageTable.h"
#include "app/Wiring.h"
#include "backend/LoginLandingPage.h"
#include "backend/records/AccountRecords.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/Routine.h"

namespace nolvi {

class Button;
class Dropdown;
class Image;
class InputField;
class PageManager;
class Pager;
class SnapPageDots;
class Text;
class Toggle;
class UserLogin;
namespace OptimizedScrollViews::Activities {
class ActivitiesScroll;
}

// The account pages (category "3"): login, registration, profile.
class Cat3Manager : public Component, public Wired {
public:
    // The settings key of the support portal's address; there is no built-in address.
    static constexpr const char* kSupportUrlKey = "supportUrl";

    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // The category's pages in layout order: 0 the profile page, 1 the login page. Their
    // positions in the layout are the rest and slide-start positions of every page.
    std::vector<Ref<MAPage>> pages;
    Ref<::nolvi::PageManager> pageManager;

    // --- Login page ----------------------------------------------------------------------------
    NodeRef loginPrompt;
    NodeRef SplashScreenLogo;
    Ref<InputField> loginInputField;
    Ref<InputField> passwordInputField;
    // On while the password is masked.
    Ref<Toggle> loginShowpassToggle;
    bool showLoginpass = false;
    Ref<Text> page5_loginStatus;

    // --- Password reset ------------------------------------------------------------------------
    Ref<InputField> resetPasswordInputField;
    Ref<Text> page7_resetPasswordStatus;
    Ref<MAPage> pageResetSuccess;

    // --- Profile -------------------------------------------------------------------------------
    Ref<Text> rider_id;
    Ref<Text> page0_weightLabel;
    Ref<Text> userName;
    Ref<Image> flag;
    Ref<Text> page0_totalRiddenLabel;
    Ref<Text> page0_totalClimbedLabel;
    Ref<Text> page0_totalRideLabel;
    // The rider's FTP in watts, and the mark shown in its place while none is set.
    Ref<Text> FTPTxt;
    NodeRef FTPNotSet;

    // Fills and opens the profile page of the logged-in rider.
    void OpenProfilePage();
    void SetDetailPageInfos();
    void submitWeight(int idx);
    void submitUnit(int idx);
    void UpdateUserInfo();
    void ClearDetailErrorLabel(int idx);
    void CopyID();
    // The profile page's and the details form's references, for the wiring check.
    void DeclareProfileWiring(WiringCheck& check) const;

    // --- Details form --------------------------------------------------------------------------
    Ref<InputField> detail_email;
    Ref<InputField> detail_fname;
    Ref<InputField> detail_lname;
    Ref<InputField> detail_password;
    Ref<InputField> detail_confirm;
    // On: metric.
    Ref<Toggle> detail_units;
    Ref<Toggle> newsletterUpdate;
    std::vector<Ref<Text>> detail_errorLabels;
    // The server's field errors of a details save, each on its label.
    void ShowDetailErrors(const APIDef::RegisterDataError& errors);
    Ref<Text> detail_countryTxt;
    Ref<Text> detail_bdayTxt;
    Ref<Text> detail_heightTxt;
    Ref<Text> detail_genderTxt;
    Ref<Image> detail_countryFlagImg;

    // --- Registration --------------------------------------------------------------------------
    // Written by the pickers below and emptied by the form's reset.
    Ref<Text> register_countryTxt;
    Ref<Text> register_bdayTxt;
    Ref<Text> register_genderTxt;
    Ref<Text> register_unitsTxt;
    Ref<Text> register_heightTxt;
    Ref<Text> register_weightTxt;
    Ref<Image> register_countryFlagImg;
    Ref<InputField> register_email;
    Ref<InputField> register_fname;
    Ref<InputField> register_lname;
    Ref<InputField> register_password;
    Ref<InputField> register_confirm;
    Ref<Toggle> terms;
    Ref<Toggle> privacy;
    Ref<Toggle> newsletter;
    // On while the password is masked.
    Ref<Toggle> showpassToggle;
    bool showpass = false;
    // One label per field, by index: 0 country, 1 first name, 2 last name, 3 e-mail,
    // 4 password, 5 confirmation, 6 gender, 7 birthday, 8 units, 9 height, 10 weight, 11 terms,
    // 12 privacy.
    static constexpr int kRegisterErrorLabels = 13;
    std::vector<Ref<Text>> errorLabels;

    void OpenRegisterPage();
    void TestButton();
    void ResetRegisterForm();
    void ShowPassword();
    void ClearErrorLabel(int idx);
    void RegisterButtonClick();
    // The region part of the device's culture for "country_code"; a culture without one gives
    // the country picked on the page, else nothing.
    std::string RegisterCountryCode() const;
    void DeclareRegisterWiring(WiringCheck& check) const;

    // --- Value lists and pickers shared by the details form and the registration --------------
    std::vector<APIDef::CountriesData> countries;
    std::vector<APIDef::CountriesData> countriesToShow;
    std::vector<std::string> countriesNamesToShow;
    // Metric height text to imperial height text, one entry per centimetre from 140 to 220.
    std::vector<std::pair<std::string, std::string>> heights;
    // One text per kilogram from 30 to 300 (index = kilograms - 30), with units.
    std::vector<std::string> weight;
    // The pickers' choices; -1 or empty for none.
    struct BirthDate {
        int year = 0, month = 0, day = 0;
        bool Empty() const { return year == 0; }
    };
    BirthDate selectedBdayDate;
    // "yyyy-MM-dd", as the birthday labels show a date.
    static std::string DateText(const BirthDate& date);
    int selectedCountryNr = -1;
    int selectedGenderNr = -1;
    int selectedUnitsNr = -1;
    int selectedHeightNr = -1;
    std::string metricHeight;
    std::string imperialHeight;
    int selectedWeightNr = -1;

    void FillCountryDropDown();
    void FillHeightDropDown();
    void FillWeightDropDown();
    void ClickBdayButton();
    void ClickCountriesDropdown();
    void ClickGenderDropdown();
    void ClickUnitsDropdown();
    void ClickHeightDropdown();
    void ClickWeightDropdown();
    void setRegisterUnits(int idx);

    // --- Ride history --------------------------------------------------------------------------
    // The page shown, from 1, and the rider's number of rides (from the profile record).
    int rideHistoryPage = 1;
    int totalActivities = 0;
    // Element 0 goes back, element 1 forward.
    std::vector<Ref<Button>> historyNavBTN;
    Ref<Text> rideHistoryPageLagel;
    Ref<OptimizedScrollViews::Activities::ActivitiesScroll> activityScroll;
    // Counts the page requests: the reply of any but the latest one is dropped.
    int rideHistoryRequests = 0;

    // Opens the ride history: at page 1 with fresh totals when init, else at rideHistoryPage.
    void OnRideHistoryClick(bool init);
    void RideHistoryFW();
    void RideHistoryBack();
    void SetRideHistoryBtns();

    // --- FTP settings and server choice --------------------------------------------------------
    // The FTP label and its mark are the profile's (above); the FTP settings page shows the same
    // value and mark on its manual choice, written together with them.
    Ref<Text> Page3_FTPValueTxt;
    NodeRef Page3_FTPNotSet;
    // Shows or hides the not-set mark on both pages.
    void ShowFTPNotSet(bool shown);
    // "50" to "500": the whole watts the FTP picker offers.
    std::vector<std::string> ftps;
    // Position of the label's text in ftps; -1 when it is not there.
    int selectedFTPNr = -1;
    // On: the FTP comes from TrainingPeaks; off: set by hand.
    Ref<Toggle> Page3_FTPSourceToggle;
    Ref<Text> Page3_FTPManualTitleTxt;
    Ref<Text> Page3_FTPManualTitle2Txt;
    Ref<Text> Page3_FTPManualDropDownTxt;
    Ref<Image> Page3_FTPManualDropDownBtn;
    Ref<Text> Page3_FTPTPTitleTxt;
    Ref<Text> Page3_FTPTPTitle2Txt;
    Ref<Text> Page3_FTPTPValueTxt;
    Color Page3_FTPDeactivateColor{0.5f, 0.5f, 0.5f, 1};
    Ref<Dropdown> page0_ServerSelectDropDown;
    // Settings key of the FTP source: 0 TrainingPeaks, 1 manual.
    static constexpr const char* kFTPSourceKey = "FTPSourceSelected";

    // The FTP label's text; writing it also finds its position in ftps.
    std::string FTP() const;
    void FTP(const std::string& value);
    void FillFTPDropDown();
    void ClickFTPDropdown();
    void SaveFTP();
    void Page3Open();
    void SelectFTPSource(bool tp);
    void CheckFTPSource();
    void PopulateServerDropdown();
    void OnApiValueChanged(int apiIndex);
    // The server drop-down's subscription to OnApiValueChanged; 0 while none.
    Event<int>::Token serverDropDownToken = 0;

    // --- Connected services --------------------------------------------------------------------
    // The last check found the account linked to Strava or to TrainingPeaks.
    bool stravaConnected = false;
    bool tpConnected = false;
    bool tpCoachConnected = false;
    // Linked: the web API address that removes the link; not linked: the page that makes it.
    std::string stravaUrl;
    std::string tpUrl;
    std::string tpCoachUrl;
    Ref<Text> stravaButtonLabel;
    Ref<Text> tpButtonLabel;
    Ref<Text> tpCoachButtonLabel;
    Ref<Button> tpCoachButton;
    Ref<Toggle> StravaAutoUploadToggle;
    Ref<Toggle> TPAutoUploadToggle;
    static constexpr const char* kStravaUploadKey = "strava_autouploadactivities";
    static constexpr const char* kTPUploadKey = "tp_autouploadactivities";

    // Refreshes the three services' link states.
    void CheckStrava();
    void CheckTP();
    void CheckTPCoach();
    void StravaButtonClick();
    void TPButtonClicked();
    void TPCoachButtonClicked();
    void AddStrava();
    void AddTP();
    void AddTPCoach();
    void RemoveStrava();
    void RemoveTP();
    void RemoveTPCoach();
    void OnConnectedPageOpen();
    void OnStravaUploadToggleChange();
    void OnTPUploadToggleChange();
    // Back in the app on the connected-services or workouts page: the links may have changed.
    void OnFocusChanged(bool focused);
    Event<bool>::Token focusToken = 0;
    // The TrainingPeaks reply of the refresh under way has come: the coach reply may act on it.
    bool tpStateKnown = false;

    // --- Landing carousel ----------------------------------------------------------------------
    Ref<Pager> LoginLandingHScrollSnap;
    std::vector<::nolvi::LoginLandingPageData> LoginLandingPageData;
    Ref<LoginLandingPageUITemplate> LoginLandingPageTemplate;
    Ref<SnapPageDots> LoginLandingPageDots;
    bool LoginLandingPageAnimation = true;
    float LoginLandingPageAnimationRate = 4;
    int _loginLandingPageAnimationDirection = 1;
    RoutineHandle _loginLandingPageAnimationCor;
    bool _areLoginLandingPagesSpawned = false;

    Cat3Manager() { wantsUpdate_ = true; }

    // Entry of the category: the profile page while logged in, else the login page and the
    // start-up checks.
    void OpenCatHomePage();
    void checkServerStatus();
    void checkLogin();

    void LoginButtonClick();
    void ShowLoginPassword();
    void LoginSuccess(const std::string& msg);
    void LoginError(const std::string& msg);
    void GotoHomePage();
    void ResetPasswordButtonClick();

    void LogOutButtonClick();
    void OnAlertLogoutOkClick();
    void OnAlertLogoutCancelClick();

    void SpawnLoginLandingPages();
    void CheckLoginLandingAnimation();
    Routine WaitAnimateLodingLandingPages();
    void AnimateLoginLandingPages();
    void ToggleLoginLandingPageAnimation(bool isOn) { LoginLandingPageAnimation = isOn; }

    void OpenMail();

    // The maintenance notice for a start that far (in seconds) from now, in the device's zone.
    static std::string MaintenanceText(std::int64_t localUnixSeconds);

    void DeclareWiring(WiringCheck& check) const override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override { CheckLoginLandingAnimation(); }
    void OnDestroy() override;

private:
    // The removal of one service's link: `apply` takes the reply's state in, `then` runs after
    // the wait overlay is down.
    void RemoveLink(const std::string& address, const std::string& service,
                    std::function<void(Cat3Manager&, const APIDef::ServiceConnected&)> apply,
                    std::function<void(Cat3Manager&)> then = {});
    void Subscribe();
    void Unsubscribe();
    void SetStatus(const std::string& text, bool error);
    bool CarouselVisible() const;
    PageManager* Pages() const;

    bool statusCheckPending_ = false;
    Ref<UserLogin> subscribedTo_;
    Event<const std::string&>::Token successToken_ = 0;
    Event<const std::string&>::Token errorToken_ = 0;
};

}  // namespace nolvi
