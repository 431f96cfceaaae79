/*
 * Shows the logged-in rider's stored record on the profile page and in the details form, and sends
 * changes to the server's "user" call. OpenProfilePage fills the page from the record and has
 * SetDetailPageInfos turn stored values into the picker positions that UpdateUserInfo later turns
 * back into form fields. The shared record in LoginManager is changed only in the success
 * handlers, from the server's reply, so a refused save leaves it as it was. After such a change
 * the unit setting, the screen app or the pages are brought into line. Field errors from a refused
 * details form end up in the labels beside the fields.
 */
#include <charconv>
#include <chrono>
#include <memory>
#include <string>

#include "app/DeepLinkingManager.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Url.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace nolvi {

// The profile page of the logged-in rider and the details form.

namespace {

using UserRecord = std::shared_ptr<APIDef::RegisterData>;
// Field errors come as an object, other errors as text: read as they come, then as a record.
using UserErrors = Json;

constexpr const char* kPleaseSelect = "Please select";

// The reply handlers call this again and do not keep an earlier pointer, as the rider may have
// logged out while the request was running. Null means that nobody is logged in.
LoginManager::UserInfo* User() {
    auto* login = LoginManager::instance;
    return login ? login->loggedInUserInfo.get() : nullptr;
}

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

// A field that is not there reads as empty text, the same as one left blank.
std::string FieldText(const Ref<InputField>& field) {
    const InputField* f = field.Get();
    return f ? f->GetText() : std::string();
}

void ClearField(const Ref<InputField>& field) {
    if (InputField* f = field.Get()) f->SetTextWithoutNotify("");
}

// The server reads numbers with a point whatever the device's language: the shortest text that
// reads back as the same value ("72.5", "75").
std::string InvariantDecimal(float value) {
    // The shortest form of a float fits easily into 32 characters, so the error code is not
    // examined. to_chars writes no terminator, which is why the string is built from the two ends.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

void SendProfileToScreenApp() {
    if (auto* gateway = MobileGateway::instance) gateway->SendNav("Profile", "");
}

void ShowFlag(const Ref<Image>& image, const std::shared_ptr<APIDef::CountriesData>& country) {
    Image* f = image.Get();
    if (!f) return;
    // A rider without a country is treated like a country without a sprite: the flag is hidden, so
    // one shown earlier does not linger.
    const auto sprite = country ? PageManager::GetFlagSprite(country->code1) : std::nullopt;
    f->sprite = sprite.value_or("");
    f->GetNode().SetActive(sprite.has_value());
}

// Decides which settings key the login is saved under; without an API client the normal flavour is
// assumed.
APIManager::AppType Flavour() {
    auto* api = APIManager::instance;
    return api ? api->CurrentAppType : APIManager::AppType::Normal;
}

}  // namespace

void Cat3Manager::DeclareProfileWiring(WiringCheck& check) const {
    check.Reference("userName", userName);
    check.Reference("flag", flag);
    check.Reference("page0_weightLabel", page0_weightLabel);
    check.Reference("page0_totalRiddenLabel", page0_totalRiddenLabel);
    check.Reference("page0_totalClimbedLabel", page0_totalClimbedLabel);
    check.Reference("page0_totalRideLabel", page0_totalRideLabel);
    check.Reference("FTPTxt", FTPTxt);
    check.Reference("FTPNotSet", FTPNotSet);
    check.Reference("detail_email", detail_email);
    check.Reference("detail_fname", detail_fname);
    check.Reference("detail_lname", detail_lname);
    check.Reference("detail_password", detail_password);
    check.Reference("detail_confirm", detail_confirm);
    check.Reference("detail_units", detail_units);
    check.Reference("newsletterUpdate", newsletterUpdate);
    check.Reference("detail_countryTxt", detail_countryTxt);
    check.Reference("detail_bdayTxt", detail_bdayTxt);
    check.Reference("detail_heightTxt", detail_heightTxt);
    check.Reference("detail_genderTxt", detail_genderTxt);
    check.Reference("detail_countryFlagImg", detail_countryFlagImg);
    // Runs over the ten labels that ShowDetailErrors addresses, not over the size of the list.
    // With eight labels, entries 8 and 9 are still declared, as empty references.
    for (std::size_t i = 0; i < 10; ++i)
        check.Reference("detail_errorLabels[" + std::to_string(i) + "]",
                        i < detail_errorLabels.size() ? detail_errorLabels[i] : Ref<Text>());
}

// Fills the page from the stored record straight away and asks the server for the ride totals
// afterwards, so the page does not wait for the network. Does nothing when nobody is logged in.
void Cat3Manager::OpenProfilePage() {
    LoginManager::UserInfo* user = User();
    if (!user) return;
    SendProfileToScreenApp();
    SetText(rider_id, "RIDER ID: " + user->uuid);
    CheckStrava();
    SetText(userName, NolviUtils::ToUpper(user->short_name));
    ShowFlag(flag, user->country);
    PageManager* pm = Pages();
    if (pm && !pages.empty()) pm->JumpToPage(pages[0].Get());

    // The weight list starts at 30 kg, so 75 kg is position 45. The cast drops the fraction, and
    // 72.5 kg selects position 42, the entry for 72.
    selectedWeightNr = static_cast<int>(user->userWeight) - 30;
    SetText(page0_weightLabel, PageManager::GetWeightStringFromKilo(user->userWeight, true, 0));
    // An FTP of 0 stands for no value: the text is left empty and the notice for an unset FTP is
    // switched on instead.
    FTP(user->ftp != 0 ? std::to_string(user->ftp) : std::string());
    ShowFTPNotSet(user->ftp == 0);

    // Rebuilt on each opening, so the lists follow the unit system now in force.
    FillHeightDropDown();
    FillWeightDropDown();
    SetDetailPageInfos();

    auto* api = APIManager::instance;
    if (!api) return;
    Ref<Cat3Manager> self(this);
    api->Call<std::shared_ptr<APIDef::UserInfo>>(
        "user/other?uuid=" + url::EncodeQueryValue(user->uuid), std::nullopt,
        [self](std::shared_ptr<APIDef::UserInfo> totals) {
            Cat3Manager* me = self.Get();
            // An empty reply leaves the total labels as they are, and so does a failed request.
            if (!me || !totals) return;
            SetText(me->page0_totalRiddenLabel, PageManager::GetKMDistanceStringFromMeters(
                                                    static_cast<float>(totals->distance), true, 1));
            SetText(me->page0_totalClimbedLabel, PageManager::GetMeterDistanceStringFromMeters(
                                                     static_cast<float>(totals->climbed), true, 0));
            SetText(me->page0_totalRideLabel, std::to_string(totals->activities));
        },
        [](const std::string& error, const std::string&) {
            Log::Info("Cat3Manager: no totals for the profile: " + error);
        });
}

// Copies the record into the form and sets the matching picker positions, so that details sent
// without touching a picker carry the stored choices. The fields and toggles are set without
// notifying, since this is not input from the rider.
void Cat3Manager::SetDetailPageInfos() {
    const LoginManager::UserInfo* user = User();
    if (!user) return;
    if (InputField* f = detail_email.Get()) f->SetTextWithoutNotify(user->email);
    if (InputField* f = detail_fname.Get()) f->SetTextWithoutNotify(user->fname);
    if (InputField* f = detail_lname.Get()) f->SetTextWithoutNotify(user->lname);
    // The password is not shown. Both fields start blank, and a blank password is left out of the
    // form, which keeps the present one.
    ClearField(detail_password);
    ClearField(detail_confirm);

    // The country picker and UpdateUserInfo work with positions in the visible list, so the stored
    // id is looked up there.
    if (user->country)
        for (std::size_t i = 0; i < countriesToShow.size(); ++i)
            if (countriesToShow[i].id == user->country->id) {
                selectedCountryNr = static_cast<int>(i);
                break;
            }

    if (!user->birthday.empty()) {
        if (const auto at = DateTime::Parse(user->birthday)) {
            using namespace std::chrono;
            // Takes the calendar day in UTC. floor rounds towards the past, which matters for
            // birthdays before 1970: one second before the epoch gives 1969-12-31, where plain
            // truncation would give 1970-01-01.
            const year_month_day day{floor<days>(sys_seconds{seconds{at->unix}})};
            selectedBdayDate = {static_cast<int>(day.year()),
                                static_cast<int>(static_cast<unsigned>(day.month())),
                                static_cast<int>(static_cast<unsigned>(day.day()))};
            SetText(detail_bdayTxt, DateText(selectedBdayDate));
        } else {
            // A birthday that cannot be parsed leaves the selected date and its label untouched.
            Log::Warning("Cat3Manager: the stored birthday is no date");
        }
    }

    selectedGenderNr = user->gender;
    // A height of 180 cm becomes position 40; UpdateUserInfo adds the 140 back.
    selectedHeightNr = user->height - 140;
    SetText(detail_countryTxt, user->country ? user->country->name : std::string());
    ShowFlag(detail_countryFlagImg, user->country);
    SetText(detail_heightTxt, PageManager::GetHeightStringFromCM(static_cast<float>(user->height)));
    SetText(detail_genderTxt, user->gender != 0 ? "Female" : "Male");
    // The toggle means metric, so it is on for units 0. UpdateUserInfo applies the same reversal
    // when sending.
    if (Toggle* t = detail_units.Get()) t->SetIsOnWithoutNotify(user->units == 0);
    if (Toggle* t = newsletterUpdate.Get()) t->SetIsOnWithoutNotify(user->newsLetter != 0);
}

// Saves a pick from the weight list at once. The position is turned back into kilograms, 45 + 30 =
// 75, and the names go along unchanged from the record.
void Cat3Manager::submitWeight(int idx) {
    const LoginManager::UserInfo* user = User();
    auto* api = APIManager::instance;
    if (!user || !api) return;
    FormFields form = {
        {"fname", user->fname}, {"lname", user->lname}, {"weight", std::to_string(idx + 30)}};
    api->Call<UserRecord, UserErrors>(
        "user", std::move(form),
        [](UserRecord reply) {
            Log::Info("Weight updated!");
            LoginManager::UserInfo* me = User();
            // Takes the weight the server reports, not the one that was picked. It must be stored
            // before the screen app is sent to the profile again.
            if (me && reply) me->userWeight = static_cast<float>(reply->weight);
            SendProfileToScreenApp();
            if (PageManager* pm = PageManager::instance)
                pm->ShowCustomPredefinedMessage(
                    PageManager::CustomPredefinedMessage::UserInfoUpdateWarning);
        },
        [](const std::string& error, const UserErrors&) {
            Log::Info("Cat3Manager: the weight was not saved: " + error);
        });
}

// Sends the new unit code together with the rider's other stored values. A rider without a country
// sends empty country fields.
void Cat3Manager::submitUnit(int idx) {
    const LoginManager::UserInfo* user = User();
    auto* api = APIManager::instance;
    if (!user || !api) return;
    FormFields form = {
        {"fname", user->fname},
        {"lname", user->lname},
        {"country_code", user->country ? user->country->code1 : std::string()},
        {"country_id", user->country ? std::to_string(user->country->id) : std::string()},
        {"birthday", user->birthday},
        {"newsletter", std::to_string(user->newsLetter)},
        {"units", std::to_string(idx)},
        {"weight", InvariantDecimal(user->userWeight)},
    };
    Ref<Cat3Manager> self(this);
    api->Call<UserRecord, UserErrors>(
        "user", std::move(form),
        [self](UserRecord reply) {
            Log::Info("units updated!");
            LoginManager::UserInfo* me = User();
            // Without a record in the reply nothing is switched, so the app, the screen app and
            // the stored units stay in agreement.
            if (!me || !reply) return;
            me->units = reply->units;
            if (auto* gateway = MobileGateway::instance) gateway->SendUnitSetting(me->units);
            PageManager::SetImperial(me->units != 0);
            // Only this step needs the manager itself; the unit change above is applied even when
            // it no longer exists.
            if (Cat3Manager* account = self.Get()) account->OpenCatHomePage();
        },
        [](const std::string& error, const UserErrors&) {
            Log::Info("Cat3Manager: the units were not saved: " + error);
        });
}

void Cat3Manager::ClearDetailErrorLabel(int idx) {
    // An index outside the label list is ignored, so a caller may pass one that has no label.
    if (idx < 0 || static_cast<std::size_t>(idx) >= detail_errorLabels.size()) return;
    SetText(detail_errorLabels[idx], "");
}

// Checks that a country is chosen, gathers the details form and sends it. The fields come from
// three places: the input fields and toggles, the picker positions, and the stored record for the
// weight.
void Cat3Manager::UpdateUserInfo() {
    PageManager* pm = Pages();
    // The wait state covers the whole request. An early return added below has to end it, as the
    // two existing ones do.
    if (pm) pm->Wait(true);
    // Messages from the previous attempt are removed first, or they would stay beside fields that
    // are now correct.
    for (const auto& label : detail_errorLabels) SetText(label, "");
    // Without a chosen country there is nothing valid to send: the rider picks one first.
    if (selectedCountryNr < 0 ||
        static_cast<std::size_t>(selectedCountryNr) >= countriesToShow.size()) {
        if (!detail_errorLabels.empty()) SetText(detail_errorLabels[0], kPleaseSelect);
        Log::Info("Cat3Manager: no country chosen; the details are not sent");
        if (pm) pm->Wait(false);
        return;
    }
    const LoginManager::UserInfo* user = User();
    auto* api = APIManager::instance;
    if (!user || !api) {
        if (pm) pm->Wait(false);
        return;
    }

    const std::string email = FieldText(detail_email);
    FormFields form = {
        {"email", email}, {"fname", FieldText(detail_fname)}, {"lname", FieldText(detail_lname)}};
    // A blank password means no change, so neither it nor the confirmation is sent.
    if (const std::string password = FieldText(detail_password); !password.empty()) {
        form.emplace_back("password", password);
        form.emplace_back("confirm", FieldText(detail_confirm));
    }
    form.emplace_back("gender", std::to_string(selectedGenderNr));
    // This form sends the stored weight back, fraction included, and not the rounded position of
    // the weight picker.
    form.emplace_back("weight", InvariantDecimal(user->userWeight));
    // Position 40 goes out as 180, the reverse of the step in SetDetailPageInfos.
    form.emplace_back("height", std::to_string(selectedHeightNr + 140));
    const Toggle* newsletter = newsletterUpdate.Get();
    form.emplace_back("newsletter", newsletter && newsletter->IsOn() ? "1" : "0");
    // The date goes out without padding, for example 1990-1-1, unlike the text from DateText. With
    // no date chosen the field is left out altogether.
    if (!selectedBdayDate.Empty())
        form.emplace_back("birthday", std::to_string(selectedBdayDate.year) + "-" +
                                          std::to_string(selectedBdayDate.month) + "-" +
                                          std::to_string(selectedBdayDate.day));
    // The position was checked against the list at the top of the method, and nothing since then
    // has changed either of them.
    const std::string code = countriesToShow[selectedCountryNr].code1;
    Log::Info("country_code " + code);
    form.emplace_back("country_code", code);
    const Toggle* metric = detail_units.Get();
    form.emplace_back("units", metric && metric->IsOn() ? "0" : "1");

    Ref<Cat3Manager> self(this);
    api->Call<UserRecord, UserErrors>(
        "user", std::move(form),
        [self, email](UserRecord reply) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            Log::Info("update personnal success!");
            me->selectedHeightNr = -1;
            PageManager* pm = me->Pages();
            if (pm) {
                pm->Wait(false);
                pm->ShowCustomPredefinedMessage(
                    PageManager::CustomPredefinedMessage::UserInfoUpdateWarning);
            }
            // Keeps the address that was sent as the login for this flavour. This happens before
            // the reply is examined, so it is saved even when the reply holds no record.
            if (auto& settings = me->GetEngine().GetPlatform().settings) {
                settings->SetString(LoginManager::LoginKey(Flavour()), email);
                settings->Save();
            }
            LoginManager::UserInfo* user = User();
            if (!user || !reply) return;
            // The reply is copied field by field into the shared record; fields not named here,
            // such as the weight and the FTP, keep their values.
            user->short_name = reply->short_name;
            user->shortId = reply->shortId;
            user->email = reply->email;
            user->fname = reply->fname;
            user->lname = reply->lname;
            user->height = reply->height;
            user->country = reply->country;
            user->units = reply->units;
            user->gender = reply->gender;
            user->newsLetter = reply->newsletter;
            // Kept in the server's own date-time text, which the next form sends back as it is.
            user->birthday = reply->birthday ? reply->birthday->Text() : std::string();
            user->uuid = reply->uuid;
            // Uses the units just taken from the reply, so it has to follow the copying. The same
            // goes for the side panel, which is refreshed from the updated record.
            PageManager::SetImperial(user->units != 0);
            if (auto* gateway = MobileGateway::instance) gateway->SendUnitSetting(user->units);
            if (pm) {
                if (SidePanel* side = pm->sidePanel.Get()) side->SetUserInfo();
                if (!me->pages.empty()) pm->JumpToPage(me->pages[0].Get());
            }
            me->OpenCatHomePage();
            // Cleared after a successful save, so the next one does not send the same password
            // again.
            ClearField(me->detail_password);
            ClearField(me->detail_confirm);
        },
        [self](const std::string& error, const UserErrors& errors) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            Log::Info("Cat3Manager: the details were not saved: " + error);
            APIDef::RegisterDataError fields;
            // Only an object can hold errors for single fields. An error that came as plain text
            // is logged and sets no label.
            if (errors.is_object() && TryReadRecord(errors, fields, nullptr))
                me->ShowDetailErrors(fields);
            if (PageManager* pm = me->Pages()) pm->Wait(false);
        });
}

// Puts each kind of error at a fixed position in detail_errorLabels, so the order of that list
// must follow the numbers here. Most fields get a fixed text, while email, password and
// confirmation show the server's own words.
void Cat3Manager::ShowDetailErrors(const APIDef::RegisterDataError& errors) {
    const auto set = [this](std::size_t label, const std::string& text) {
        // A label list that is too short loses the message but is not read past its end.
        if (label < detail_errorLabels.size()) SetText(detail_errorLabels[label], text);
    };
    const auto first = [&](std::size_t label, const std::vector<std::string>& list) {
        // One label has room for one message, so only the first of several is shown.
        if (!list.empty()) set(label, list.front());
    };
    // Label 0 also carries the message UpdateUserInfo sets when no country is chosen.
    if (!errors.country_id.empty()) set(0, kPleaseSelect);
    if (!errors.fname.empty()) set(1, "The first name field is required.");
    if (!errors.lname.empty()) set(2, "The last name field is required.");
    first(3, errors.email);
    first(4, errors.password);
    first(5, errors.confirm);
    if (!errors.gender.empty()) set(6, kPleaseSelect);
    if (!errors.birthday.empty()) set(7, "Invalid date");
    // Units and weight share label 8, so an error in either one shows the same text there.
    if (!errors.units.empty() || !errors.weight.empty()) set(8, kPleaseSelect);
    if (!errors.height.empty()) set(9, kPleaseSelect);
}

void Cat3Manager::CopyID() {
    const LoginManager::UserInfo* user = User();
    if (!user) return;
    // Copies the bare uuid, without the "RIDER ID: " prefix that the profile page shows.
    DeepLinkingManager::SetClipboard(user->uuid);
    if (PageManager* pm = Pages())
        pm->ShowCustomPopup(
            "", "Rider ID copied to clipboard.",
            {PageManager::CustomPopupButton("Ok", std::function<void()>([] {}), true)});
}

}  // namespace nolvi
