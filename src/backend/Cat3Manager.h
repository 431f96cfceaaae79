#pragma once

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

class Image;
class InputField;
class PageManager;
class Pager;
class SnapPageDots;
class Text;
class Toggle;
class UserLogin;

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

    // --- Details form --------------------------------------------------------------------------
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

    // --- FTP settings and server choice --------------------------------------------------------

    // --- Connected services --------------------------------------------------------------------
    // The last check found the account linked to Strava or to TrainingPeaks.
    bool stravaConnected = false;
    bool tpConnected = false;
    // Refreshes the three services' link states.
    void CheckStrava();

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
    void Update() override { CheckLoginLandingAnimation(); }
    void OnDestroy() override { Unsubscribe(); }

private:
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
