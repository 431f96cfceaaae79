/*
 * Opens a session with the web API, from an e-mail and password or from a stored uuid and token,
 * and closes the gateway link on logout. Login and Auth differ in what they send; both run through
 * Send, which deals with transport failures and gives a received body to HandleReply. That one
 * branches on the envelope's status and ends in LoginSuccess or in SetErrorMessage. Errors gather
 * in errorMsg, which Login and Auth empty first, and go out through loginError. LoginSuccess fills
 * the LoginManager, starts the gateway and stores the keys before it raises loginSuccess.
 */
#include "backend/UserLogin.h"

#include <utility>

#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/Record.h"
#include "platform/Url.h"

namespace nolvi {

// The reply. `request` and `error_messages` are kept as they came: servers send a text in
// place of the field errors on other statuses, which must not make the reply unreadable.
struct UserLogin::CoreResponse {
    // The envelope's own status, apart from the HTTP status that Send has already checked;
    // HandleReply branches on this one.
    int status = 0;
    std::string message;
    Json request;  // the server's echo of the request; not read
    std::int64_t timestamp = 0;
    // Null when the reply carries no user, which HandleReply must check before it dereferences the
    // pointer.
    std::shared_ptr<Data> data;
    Json error_messages;
    NOLVI_RECORD(CoreResponse, status, message, request, timestamp, data, error_messages);
};

void UserLogin::Login(const std::string& email, const std::string& password) {
    errorMsg.clear();
    StartCoroutine(Send("auth/login", "POST", {{"email", email}, {"password", password}}, {}));
}

// The stored pair travels as headers with an empty form, and the reply takes the same path as a
// login's, so a good check fills the session anew.
void UserLogin::Auth(const std::string& uuid, const std::string& token) {
    errorMsg.clear();
    StartCoroutine(Send("auth/is_auth", "GET", {}, {{"uuid", uuid}, {"token", token}}));
}

// Ends the gateway link and nothing else: the LoginManager's user and the keys in the secure store
// are not touched here.
void UserLogin::Logout() {
    if (auto* gateway = MobileGateway::instance) {
        gateway->SendUnRegister();
        // The unregister must reach the gateway before the socket closes.
        if (gateway->IsConnected()) gateway->SendQueuedPackets();
        gateway->Disconnect();
    }
}

// The parameters are taken by value because the coroutine is suspended during the exchange and can
// outlive the strings of its caller; references would dangle.
Routine UserLogin::Send(std::string path, std::string method, FormFields form, HeaderList headers) {
    std::optional<std::string> base;
    if (auto* api = APIManager::instance) base = api->CurrentAPI();
    if (!base) {
        SetErrorMessage(kNoServer, true);
        co_return;
    }
    HttpRequest request;
    request.method = std::move(method);
    request.url = *base + path;
    request.form = std::move(form);
    request.headers = std::move(headers);
    request.timeoutSeconds = kTimeoutSeconds;
    // Method and address are logged, but not the form or the headers, which hold the password or
    // the token.
    Log::Info("UserLogin: " + request.method + " request to " + request.url);
    if (!url::IsWebAddress(request.url)) {
        SetErrorMessage("The server address is not valid", true);
        co_return;
    }
    // The request owns the only copy of the password from here on; it goes with the exchange.
    auto exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(request));
    const HttpResponse response = co_await exchange;
    // Status 0 means that no HTTP reply came. An HTTP 401 ends here as "HTTP status 401"; the 401
    // case in HandleReply is for an envelope that arrived under a status below 400.
    if (!response.error.empty() || response.status >= 400 || response.status == 0) {
        std::string error = response.error;
        if (error.empty()) error = "HTTP status " + std::to_string(response.status);
        // The client's text names the failure, never the body.
        SetErrorMessage(error, true);
        co_return;
    }
    HandleReply(response.body);
}

void UserLogin::HandleReply(const std::string& body) {
    CoreResponse reply;
    std::string why;
    if (!TryParseRecord(body, reply, &why)) {
        // Where the reply did not fit, never its content: it may hold the token.
        Log::Warning("UserLogin: unreadable reply (" + why + ")");
        SetErrorMessage(kUnreadableReply, true);
        return;
    }
    switch (reply.status) {
        case 200:
            if (!reply.data) {
                Log::Warning("UserLogin: a good reply without a user");
                SetErrorMessage(kNoUser, true);
                return;
            }
            LoginSuccess(*reply.data);
            return;
        case 401:
            // An empty message adds nothing to the errorMsg that Login or Auth emptied, and so
            // raises no event. The next line then supplies a fixed text, so that a waiting page
            // still hears of the refusal.
            SetErrorMessage(reply.message, false);
            if (errorMsg.empty()) SetErrorMessage(kRefused, false);
            return;
        case 400: {
            // The message goes out first and the field errors are added after it, so listeners can
            // be called twice. "Invalid data" with the e-mail error "is required" raises "Invalid
            // data", then the same text with the line "E-mail: is required" below it.
            SetErrorMessage(reply.message, true);
            ErrorMessages fields;
            // Servers may send a plain text here instead of the field lists; then fields stays
            // empty and the message stands by itself.
            if (reply.error_messages.is_object()) {
                if (!TryReadRecord(reply.error_messages, fields))
                    Log::Warning("UserLogin: unreadable field errors");
            }
            SetErrorMessage(ErrorsArrayToString(fields), false);
            return;
        }
        default:
            // Status 500 with the message "Busy" raises "Error 500" first and then "Error 500"
            // with "Busy" on a second line.
            SetErrorMessage("Error " + std::to_string(reply.status), true);
            SetErrorMessage(reply.message, false);
            return;
    }
}

// Listeners get the whole text gathered so far, not just the new part, so they should replace what
// they show instead of appending to it. Nothing is raised while the gathered text is empty.
void UserLogin::SetErrorMessage(const std::string& message, bool clearPrevious) {
    if (clearPrevious) errorMsg.clear();
    if (!errorMsg.empty()) errorMsg += "\n";
    errorMsg += message;
    if (!errorMsg.empty()) loginError.Invoke(errorMsg);
}

// Joins the messages of a field with spaces after its label; a field without messages gets no
// label.
std::string UserLogin::ErrorsArrayToString(const ErrorMessages& errors) {
    std::string text;
    if (!errors.email.empty()) {
        text += "E-mail: ";
        for (const auto& m : errors.email) text += m + " ";
        text += "\n";
    }
    if (!errors.password.empty()) {
        text += "Password: ";
        for (const auto& m : errors.password) text += m + " ";
    }
    return text;
}

// Order matters here: the super-user check comes before anything is stored, and loginSuccess comes
// last, so its listeners find the user, the gateway and the stored keys already set up.
void UserLogin::LoginSuccess(const Data& user) {
    auto* manager = LoginManager::instance;
    auto* api = APIManager::instance;
    auto& platform = GetEngine().GetPlatform();
    const bool superTest = api && api->CurrentAppType == APIManager::AppType::SuperTest;
    // Refused before anything of the session exists: no record, no gateway registration.
    if (superTest && user.super_user == 0) {
        Log::Info("Super user rank is 0! Not ok!");
        if (auto* pages = PageManager::instance)
            pages->ShowCustomPredefinedMessage(PageManager::CustomPredefinedMessage::ServerError);
        return;
    }
    if (!manager) {
        Log::Error("UserLogin: no LoginManager to hold the session");
        return;
    }
    auto info = std::make_shared<LoginManager::UserInfo>();
    // The manager and this function share one object, so the fields assigned below appear in the
    // manager's user as well.
    manager->loggedInUserInfo = info;
    info->uuid = user.uuid;
    info->shortId = user.shortId;
    info->token = user.token;
    info->email = user.email;
    info->fname = user.fname;
    info->lname = user.lname;
    info->short_name = user.short_name;
    info->organizer = user.organizer;
    info->birthday = user.birthday;
    info->newsLetter = user.newsLetter;
    info->enableVerboseDebugging = user.client_debug;
    info->userWeight = user.user_weight;
    info->gearWeight = user.gear_weight;
    info->frontalArea = user.frontal_area;
    info->gender = user.gender;
    info->type = user.type;
    info->units = user.units;
    info->height = user.height;
    info->strava_connect = user.strava_connect;
    info->strava_disconnect = user.strava_disconnect;
    info->country = user.country;
    info->super_user = user.super_user;
    info->ftp = user.ftp;
    info->avatar = user.avatar;
    info->race_params_access_level = user.race_params_access_level;
    info->partner_urls = user.partner_urls;
    info->products = user.products;
    info->is_coach = user.is_coach;
    info->team = user.team;
    info->min_subscribers = user.min_subscribers;
    info->control_min_version = user.control_min_version;

    if (auto* gateway = MobileGateway::instance) gateway->Init();

    // Key names depend on the app type and on the API name from the settings, so whoever reads the
    // session back has to derive them from the same two values.
    const auto keys = LoginManager::SessionKeys(
        superTest ? APIManager::AppType::SuperTest : APIManager::AppType::Normal,
        platform.settings ? platform.settings->GetString(APIManager::_currentAPINameKey, "")
                          : std::string());
    // Without a secure store the login still succeeds for this run: the LoginManager holds the
    // user, but no token is written for a later start.
    if (platform.secureStore) {
        platform.secureStore->Set(keys.token, user.token);
        platform.secureStore->Set(keys.uuid, user.uuid);
    } else {
        Log::Error("UserLogin: no secure store; the session is not kept");
    }
    loginSuccess.Invoke(kLoggedIn);
}

}  // namespace nolvi
