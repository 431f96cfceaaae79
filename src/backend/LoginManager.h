#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Wiring.h"
#include "backend/APIManager.h"
#include "backend/UserLogin.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/RecordDecl.h"
#include "platform/SingleInstance.h"

namespace nolvi {

class InputField;
class Text;
class Toggle;
struct Partner_urls;

// Holds the rider's session: the session record, the logged-in flag and the login component;
// ends the session on logout, opens the account category at start-up and shows the tutorial
// screens.
class LoginManager : public Component, public SingleInstance<LoginManager>, public Wired {
public:
    // The logged-in rider; also the record of a rider in an event's sign-up list, hence the
    // JSON member names.
    struct UserInfo {
        std::string uuid;
        std::uint16_t shortId = 0;
        std::string token;
        std::string email;
        std::string fname;
        std::string lname;
        std::string short_name;
        int organizer = 0;
        std::string birthday;
        int newsLetter = 0;
        bool enableVerboseDebugging = false;
        bool hasStravaConnected = false;
        float userWeight = 75;  // kg
        float gearWeight = 0;   // kg
        float frontalArea = 0;
        int gender = 0;
        int type = 0;   // 2: spectator
        int units = 0;  // 0 metric, otherwise imperial
        int height = 0;
        std::string strava_connect;
        std::string strava_disconnect;
        std::shared_ptr<APIDef::CountriesData> country;
        int distance = 0;
        int climbed = 0;
        int activities = 0;
        int super_user = 0;
        int ftp = 0;  // W; 0: not set
        std::shared_ptr<APIDef::AvatarClass> avatar;
        int race_params_access_level = -1;
        int bike_id = 0;
        int kit_id = 0;
        int helmet_id = 0;
        int glasses_id = 0;
        std::shared_ptr<Partner_urls> partner_urls;
        std::vector<std::shared_ptr<APIDef::Product>> products;
        int is_coach = 0;
        int team = 0;
        int min_subscribers = 0;
        std::string control_min_version;

        float totalWeight() const { return userWeight + gearWeight; }
        bool isSpectator() const { return type == 2; }

        NOLVI_RECORD(UserInfo, uuid, shortId, token, email, fname, lname, short_name, organizer,
                     birthday, newsLetter, enableVerboseDebugging, hasStravaConnected, userWeight,
                     gearWeight, frontalArea, gender, type, units, height, strava_connect,
                     strava_disconnect, country, distance, climbed, activities, super_user, ftp,
                     avatar, race_params_access_level, bike_id, kit_id, helmet_id, glasses_id,
                     partner_urls, products, is_coach, team, min_subscribers, control_min_version);
    };

    // Where a flavour keeps its session pair in the secure store.
    struct SessionKeyNames {
        std::string token;
        std::string uuid;
    };
    // SuperTest: "token_superTest"/"uuid_superTest"; Normal: "tokendev"/"uuiddev" when the
    // stored API name contains "dev" (case matters), else "token"/"uuid".
    static SessionKeyNames SessionKeys(APIManager::AppType flavour, const std::string& apiName);
    // The settings key of the last login e-mail: "login" or "login_superTest".
    static std::string LoginKey(APIManager::AppType flavour);
    // Deletes the flavour's stored login: the e-mail from settings, and from the secure store the
    // session pair (for Normal both the public and the developer servers' pairs: the session may
    // have been stored under either).
    static void ForgetStoredLogin(APIManager::AppType flavour);
    static constexpr const char* kAutoConnectKey = "autoconnect";

    bool isLoggedIn = false;
    // Nobody is logged in while this is empty.
    std::shared_ptr<UserInfo> loggedInUserInfo;
    Ref<UserLogin> userLogin;
    std::vector<NodeRef> TutorialScreens;

    // The developer test panel.
    NodeRef startPanel;
    NodeRef mainView;
    Ref<InputField> loginInputField;
    Ref<InputField> passwordInputField;
    Ref<Text> statusLabel;
    Ref<Toggle> autoConnectToggle;
    bool inTestApp = false;

    void SetLoggedIn() { isLoggedIn = true; }
    // Ends the session; the stored keys are left to the callers.
    void OnDisConnectButtonClick();
    // Shows tutorial screen nr alone; -1 hides them all with their container.
    void ShowTutorialScreen(int nr);

    void OnStartPanelClick();
    void AutoConnectToggle();
    void OnConnectButtonClick();
    void ToRealAppClick();

    void DeclareWiring(WiringCheck& check) const override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

private:
    void UpdateStatus(const std::string& msg);
    void LoginSucess(const std::string& msg);
    APIManager::AppType Flavour() const;

    Event<const std::string&>::Token errorToken_ = 0;
    Event<const std::string&>::Token successToken_ = 0;
    Ref<UserLogin> subscribedTo_;
};

}  // namespace nolvi
