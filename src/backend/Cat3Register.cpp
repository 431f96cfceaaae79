/*
 * Drives the account registration form: it clears the form, opens its page, sends the input to the
 * server and shows the reply. A submit empties the old error texts, gathers the fields and makes
 * one asynchronous "auth/register" call. Success stores the e-mail and goes straight on to a login
 * with the same credentials. Failure spreads the server's field errors over the error labels by a
 * fixed table. Widgets may be unset, so code here tests a reference before it uses it.
 */
#include <cstddef>
#include <string>
#include <string_view>

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "backend/records/AccountRecords.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Record.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace nolvi {
namespace {

constexpr const char* kSuperTestRefusal =
    "You can't create a new account on the Super Testers build.";
// "nv" is no country: the maker's own mark stands for "no country chosen yet".
constexpr const char* kMakerFlagSprite = "directions_bike";

// The field errors of the server, by label index: the key of the error record and the text
// shown; an empty text shows the first message of the key's list.
struct ErrorRow {
    // Index into errorLabels, which is also what ClearErrorLabel takes.
    int label;
    const char* key;
    const char* text;
};
constexpr ErrorRow kErrorRows[] = {
    {0, "country_id", "Please select"},
    {1, "fname", "The first name field is required."},
    {2, "lname", "The last name field is required."},
    {3, "email", ""},
    {4, "password", ""},
    {5, "confirm", ""},
    {6, "gender", "Please select"},
    {7, "birthday", "Invalid date"},
    {8, "units", "Please select"},
    {9, "height", "Please select"},
    {10, "weight", "Please select"},
    {11, "terms", "Please accept"},
    {12, "privacy", "Please accept"},
};

// Without an API client the flavour counts as Normal, so OpenRegisterPage then opens the form and
// shows no refusal.
APIManager::AppType Flavour() {
    auto* api = APIManager::instance;
    return api ? api->CurrentAppType : APIManager::AppType::Normal;
}

// An unset field reads as an empty string, so the form is still sent and the server gets the key
// with no text.
std::string TextOf(const Ref<InputField>& field) {
    const InputField* f = field.Get();
    return f ? f->GetText() : std::string();
}

// The line with every occurrence of the given secrets replaced, so an error reply that echoes
// the form does not put them in the log.
std::string WithoutSecrets(std::string line, const std::string& a, const std::string& b) {
    for (const std::string* secret : {&a, &b}) {
        // An empty secret matches at each position: the loop would insert "***" and find the next
        // match right behind it without end.
        if (secret->empty()) continue;
        // The search goes on behind the three stars just written. With the secret "*", a search
        // from the same place would match its own mask forever.
        for (std::size_t at = line.find(*secret); at != std::string::npos;
             at = line.find(*secret, at + 3))
            line.replace(at, secret->size(), "***");
    }
    return line;
}

// Changes only the letters a to z, whatever the locale: "de" becomes "DE", and other bytes stay as
// they are.
std::string Upper(std::string_view code) {
    std::string out(code);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

void Cat3Manager::DeclareRegisterWiring(WiringCheck& check) const {
    check.Reference("register_email", register_email);
    check.Reference("register_fname", register_fname);
    check.Reference("register_lname", register_lname);
    check.Reference("register_password", register_password);
    check.Reference("register_confirm", register_confirm);
    check.Reference("register_countryTxt", register_countryTxt);
    check.Reference("register_bdayTxt", register_bdayTxt);
    check.Reference("register_genderTxt", register_genderTxt);
    check.Reference("register_unitsTxt", register_unitsTxt);
    check.Reference("register_heightTxt", register_heightTxt);
    check.Reference("register_weightTxt", register_weightTxt);
    check.Reference("register_countryFlagImg", register_countryFlagImg);
    check.Reference("terms", terms);
    check.Reference("privacy", privacy);
    check.Reference("newsletter", newsletter);
    check.Reference("showpassToggle", showpassToggle);
    // A label slot beyond the end of the vector is reported as an empty reference under its own
    // name. With 12 entries, index 12 would be passed as "errorLabels[12]" instead of reading past
    // the end.
    for (int i = 0; i < kRegisterErrorLabels; ++i)
        check.Reference("errorLabels[" + std::to_string(i) + "]",
                        i < static_cast<int>(errorLabels.size())
                            ? errorLabels[static_cast<std::size_t>(i)]
                            : Ref<Text>());
}

// The Super Testers flavour gets a popup and stays on the current page; the other flavours jump to
// page 3-4. The form is not cleared here, so a caller who wants it blank calls ResetRegisterForm
// first.
void Cat3Manager::OpenRegisterPage() {
    PageManager* pm = Pages();
    if (!pm) return;
    if (Flavour() == APIManager::AppType::SuperTest) {
        pm->ShowCustomPopup("", kSuperTestRefusal,
                            {PageManager::CustomPopupButton("Ok", std::function<void()>(), true)});
        return;
    }
    pm->JumpToPage("3", "4");
}

void Cat3Manager::TestButton() {
    if (PageManager* pm = Pages()) pm->JumpToPage("3", "4");
}

// Brings widgets and stored selections back to the start together, so no choice from an earlier
// visit survives behind a blank label. Texts and toggles are set without notification, so their
// change listeners do not run during the reset.
void Cat3Manager::ResetRegisterForm() {
    Log::Info("Reset Register Form!");
    for (const auto& label : errorLabels)
        if (Text* t = label.Get()) t->text.clear();
    for (const auto& field :
         {register_email, register_fname, register_lname, register_password, register_confirm})
        if (InputField* f = field.Get()) f->SetTextWithoutNotify("");

    // The flag and the content type must change together: ShowPassword flips the flag and derives
    // the type from it, so a mismatch would make the next tap do nothing visible.
    showpass = false;
    if (InputField* password = register_password.Get()) {
        password->contentType = InputField::ContentType::Password;
        password->UpdateLabel();
    }
    showLoginpass = false;
    if (InputField* password = passwordInputField.Get()) {
        password->contentType = InputField::ContentType::Password;
        password->UpdateLabel();
    }
    // On stands for masked, which matches the Password type set above for both fields.
    for (const auto& toggle : {showpassToggle, loginShowpassToggle})
        if (Toggle* t = toggle.Get()) t->SetIsOnWithoutNotify(true);

    selectedBdayDate = {};
    // -1 means nothing chosen, because 0 is a valid index. RegisterCountryCode tests for it before
    // it reads countriesToShow.
    selectedCountryNr = -1;
    selectedGenderNr = -1;
    selectedUnitsNr = -1;

    // Today's date is only a display text here; selectedBdayDate stays empty until a date is
    // picked.
    if (Text* bday = register_bdayTxt.Get())
        bday->text = NolviUtils::FormatLocal(
            static_cast<double>(GetEngine().GetClock().UtcSeconds()), "yyyy-MM-dd");
    if (Text* country = register_countryTxt.Get()) country->text = "Country";
    if (Image* flag = register_countryFlagImg.Get()) {
        flag->sprite = kMakerFlagSprite;
        flag->overrideSprite.clear();
    }
    for (const auto& [label, text] : {std::pair{register_unitsTxt, "Units"},
                                      {register_genderTxt, "Gender"},
                                      {register_heightTxt, "Height"},
                                      {register_weightTxt, "Weight"}})
        if (Text* t = label.Get()) t->text = text;
    // Both consents start switched off, so a new form needs them given again. The newsletter
    // toggle is not touched.
    for (const auto& toggle : {terms, privacy})
        if (Toggle* t = toggle.Get()) t->SetIsOnWithoutNotify(false);
}

// Flips the stored flag instead of reading the toggle, so it has to run exactly once for each
// change of the toggle. UpdateLabel then makes the text already typed follow the new content type.
void Cat3Manager::ShowPassword() {
    showpass = !showpass;
    if (InputField* password = register_password.Get()) {
        password->contentType =
            showpass ? InputField::ContentType::Standard : InputField::ContentType::Password;
        password->UpdateLabel();
    }
}

// An index outside the vector, negative ones included, is ignored.
void Cat3Manager::ClearErrorLabel(int idx) {
    if (idx < 0 || idx >= static_cast<int>(errorLabels.size())) return;
    if (Text* t = errorLabels[static_cast<std::size_t>(idx)].Get()) t->text.clear();
}

// The region of the device comes before the country picked on the page: with region "de" the
// result is "DE" even if another country was picked. With neither, the result is empty.
std::string Cat3Manager::RegisterCountryCode() const {
    auto& device = GetEngine().GetPlatform().device;
    std::string code = device ? device->RegionCode() : std::string();
    if (!code.empty()) return Upper(code);
    // A culture without a region: the country picked on the page, when there is one.
    if (selectedCountryNr >= 0 && selectedCountryNr < static_cast<int>(countriesToShow.size()))
        return Upper(countriesToShow[static_cast<std::size_t>(selectedCountryNr)].code1);
    return {};
}

// Puts up the wait state, sends the form and leaves the rest to the two callbacks. The wait is
// lifted here when there is no API client and in the error callback; the success callback goes on
// to the login without lifting it itself.
void Cat3Manager::RegisterButtonClick() {
    PageManager* pm = Pages();
    if (pm) pm->Wait(true);
    for (const auto& label : errorLabels)
        if (Text* t = label.Get()) t->text.clear();

    // Kept as separate copies because the form is moved into the call, while the callbacks still
    // need the e-mail and the password for the login and both passwords for masking the log.
    const std::string email = TextOf(register_email);
    const std::string password = TextOf(register_password);
    const std::string confirm = TextOf(register_confirm);
    const std::string countryCode = RegisterCountryCode();
    Log::Info("Register country code: " + (countryCode.empty() ? "(none)" : countryCode));
    FormFields form = {
        {"email", email},
        {"fname", TextOf(register_fname)},
        {"lname", TextOf(register_lname)},
        {"password", password},
        {"confirm", confirm},
        {"country_code", countryCode},
    };
    // The terms key is left out unless the toggle is on, while the newsletter key is sent either
    // way, as "1" or "0".
    if (Toggle* t = terms.Get(); t && t->IsOn()) form.emplace_back("terms", "1");
    const Toggle* letter = newsletter.Get();
    form.emplace_back("newsletter", letter && letter->IsOn() ? "1" : "0");

    auto* api = APIManager::instance;
    if (!api) {
        Log::Error("Cat3Manager: no web API client for the registration");
        if (pm) pm->Wait(false);
        return;
    }
    // The reply may come after the manager is gone, so each callback asks this reference again and
    // does nothing when it is empty.
    Ref<Cat3Manager> self(this);
    api->Call<std::shared_ptr<APIDef::RegisterData>, Json>(
        "auth/register", std::move(form),
        [self, email, password](std::shared_ptr<APIDef::RegisterData>) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            Log::Info("Register success!");
            auto* manager = LoginManager::instance;
            // Runs before the e-mail is stored and the login starts, so nothing it resets can undo
            // the steps below.
            if (manager) manager->OnDisConnectButtonClick();
            if (auto& settings = me->GetEngine().GetPlatform().settings) {
                // The e-mail goes under the Normal key in each flavour; the Super Testers flavour
                // writes it under its own key as well.
                settings->SetString(LoginManager::LoginKey(APIManager::AppType::Normal), email);
                if (Flavour() == APIManager::AppType::SuperTest)
                    settings->SetString(LoginManager::LoginKey(APIManager::AppType::SuperTest),
                                        email);
                settings->Save();
            }
            // The login's success stores the login form's e-mail: it is the new account's.
            if (InputField* field = me->loginInputField.Get()) field->SetTextWithoutNotify(email);
            // Must come before the login: subscribedTo_ is read only afterwards, and without a
            // target there no login is started.
            me->Subscribe();
            me->SetStatus("Logging in..", false);
            if (UserLogin* login = me->subscribedTo_.Get()) login->Login(email, password);
        },
        [self, password, confirm](const std::string& error, const Json& details) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            Log::Info(WithoutSecrets("Error! " + error, password, confirm));
            if (details.is_object()) {
                // Goes through the known keys, not the reply, so unknown keys are ignored. A reply
                // {"fname": ["x"], "email": ["Taken"]} puts the fixed first name text in label 1
                // and "Taken" in label 3. A key whose value is not an array is skipped, and an
                // empty array still brings up a fixed text.
                for (const ErrorRow& row : kErrorRows) {
                    const auto it = details.find(row.key);
                    if (it == details.end() || !it->is_array()) continue;
                    Text* label = row.label < static_cast<int>(me->errorLabels.size())
                                      ? me->errorLabels[static_cast<std::size_t>(row.label)].Get()
                                      : nullptr;
                    if (!label) continue;
                    if (*row.text) {
                        label->text = row.text;
                    } else if (!it->empty() && it->front().is_string()) {
                        label->text = it->front().get<std::string>();
                    }
                }
            }
            // Outside the test for an object, so the page is released even when the reply has no
            // field errors.
            if (PageManager* pm = me->Pages()) pm->Wait(false);
        });
}

}  // namespace nolvi
