#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Http.h"
#include "platform/RecordDecl.h"
#include "platform/Routine.h"

namespace nolvi {

struct Partner_urls;

// The two web calls that open a session: the login with e-mail and password and the check of a
// stored token. They go straight to the HTTP client, not through the web API client: no client
// headers, no resend, no popups. Results arrive through the two events.
class UserLogin : public Component {
public:
    using OnLogin = std::function<void(const std::string&)>;

    struct Request {
        std::string email;
        std::string password;
        NOLVI_RECORD(Request, email, password);
    };

    // The user object of a login reply.
    struct Data {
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
        bool client_debug = false;
        // A reply without the key leaves the weight every rider record starts with, not 0: a
        // weightless rider would break the trainer simulation.
        float user_weight = 75;
        float gear_weight = 0;
        float frontal_area = 0;
        int gender = 0;
        int type = 0;
        int units = 0;
        int height = 0;
        std::string strava_connect;
        std::string strava_disconnect;
        std::shared_ptr<APIDef::CountriesData> country;
        int super_user = 0;
        int ftp = 0;
        std::shared_ptr<APIDef::AvatarClass> avatar;
        int race_params_access_level = -1;
        std::shared_ptr<Partner_urls> partner_urls;
        std::vector<std::shared_ptr<APIDef::Product>> products;
        int is_coach = 0;
        int team = 0;
        int min_subscribers = 0;
        std::string control_min_version;
        std::string weight;  // not read
        // Odd values of the members the app only carries ("height":"") must not refuse a login.
        NOLVI_RECORD_LENIENT(uuid, shortId, token, email, organizer, user_weight, gear_weight, type,
                             units, super_user, ftp, race_params_access_level, min_subscribers);
        NOLVI_RECORD(Data, uuid, shortId, token, email, fname, lname, short_name, organizer,
                     birthday, newsLetter, client_debug, user_weight, gear_weight, frontal_area,
                     gender, type, units, height, strava_connect, strava_disconnect, country,
                     super_user, ftp, avatar, race_params_access_level, partner_urls, products,
                     is_coach, team, min_subscribers, control_min_version, weight);
    };

    struct ErrorMessages {
        std::vector<std::string> email;
        std::vector<std::string> password;
        NOLVI_RECORD(ErrorMessages, email, password);
    };

    // The reply (defined where it is read, so that this header does not parse the JSON
    // library).
    struct CoreResponse;

    // Texts of the replies that would otherwise raise nothing, so that a waiting page is
    // released.
    static constexpr const char* kUnreadableReply = "The server's reply could not be read";
    static constexpr const char* kNoUser = "The server's reply holds no user";
    static constexpr const char* kRefused = "The server refused the login";
    static constexpr const char* kNoServer = "No server is known yet";
    static constexpr const char* kLoggedIn = "Logged in !";
    // A lost reply would otherwise leave the wait overlay or the splash up for good; the
    // transport's time-out then fails the request like any transport error.
    static constexpr double kTimeoutSeconds = 10.0;

    Event<const std::string&> loginSuccess;
    Event<const std::string&> loginError;
    // The error text built up by the current request.
    std::string errorMsg;

    void Login(const std::string& email, const std::string& password);
    void Auth(const std::string& uuid, const std::string& token);
    // Unregisters this device from the gateway and disconnects the gateway link.
    void Logout();

    void SetErrorMessage(const std::string& message, bool clearPrevious);
    static std::string ErrorsArrayToString(const ErrorMessages& errors);

private:
    Routine Send(std::string path, std::string method, FormFields form, HeaderList headers);
    void HandleReply(const std::string& body);
    void LoginSuccess(const Data& user);
};

}  // namespace nolvi
