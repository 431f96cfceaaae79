#pragma once

#include <string>
#include <vector>

#include "app/MAPage.h"
#include "app/PageTable.h"
#include "app/Wiring.h"
#include "backend/LoginLandingPage.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/Routine.h"

namespace nolvi {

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
    // The profile's last check found the account linked to Strava or to TrainingPeaks.
    bool stravaConnected = false;
    bool tpConnected = false;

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
