/*
 * Runs the FTP settings page, where the label's text is the working value: a pick from the list
 * writes the label, and SaveFTP reads it back and sends it. The user record and the gateway get
 * the new value only once the server has accepted it, so the record can restore the label after a
 * refusal. The FTP source is a stored number, 0 for TrainingPeaks and 1 for manual, and 0 needs a
 * TrainingPeaks link. Super users also get a server list, and choosing from it ends the session.
 */
#include <algorithm>
#include <charconv>
#include <memory>
#include <string>

#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Pickers.h"
#include "platform/Platform.h"
#include "platform/Record.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace nolvi {

// The FTP settings page: the rider's FTP, where it comes from, and the server choice of super
// users.

namespace {

constexpr int kLowestFTP = 50;
constexpr int kHighestFTP = 500;

// Borrowed from the login manager and possibly null. Callbacks ask for it again instead of keeping
// the pointer, because the login may have changed by the time a reply arrives.
LoginManager::UserInfo* User() {
    auto* login = LoginManager::instance;
    return login ? login->loggedInUserInfo.get() : nullptr;
}

// The whole number the text is, nothing around it.
std::optional<int> WholeNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // "250" gives 250. "250 W" stops at the space, " 250" fails at its first character and a
    // number too large for int sets ec, so all three give nullopt. A minus sign is accepted; the
    // range is not checked here.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

// Position i holds the text of 50 + i, so "200" is at 150 and the last of the 451 entries is
// "500". Clearing first keeps a second call from doubling the list.
void Cat3Manager::FillFTPDropDown() {
    ftps.clear();
    for (int w = kLowestFTP; w <= kHighestFTP; ++w) ftps.push_back(std::to_string(w));
}

std::string Cat3Manager::FTP() const {
    const Text* label = FTPTxt.Get();
    return label ? label->text : std::string();
}

// Changes only what is shown and selected; saving is left to SaveFTP. The selection is found by
// exact text, so "250" selects position 200, while "0", or any value before the list is filled,
// gives -1 for no selection.
void Cat3Manager::FTP(const std::string& value) {
    if (Text* label = FTPTxt.Get()) label->text = value;
    if (Text* mirror = Page3_FTPValueTxt.Get()) mirror->text = value;
    const auto it = std::find(ftps.begin(), ftps.end(), value);
    selectedFTPNr = it == ftps.end() ? -1 : static_cast<int>(it - ftps.begin());
}

void Cat3Manager::ClickFTPDropdown() {
    auto& pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) {
        Log::Error("Cat3Manager: no list picker");
        return;
    }
    Ref<Cat3Manager> self(this);
    pickers->PickFromList("FTP", ftps, selectedFTPNr, [self](bool ok, int index) {
        Cat3Manager* me = self.Get();
        if (!me || !ok) return;
        // The index comes from the platform's picker, so it is checked against the list before it
        // is used as a position.
        if (index < 0 || index >= static_cast<int>(me->ftps.size())) {
            Log::Warning("Cat3Manager: the FTP picker answered an option it does not have");
            return;
        }
        me->selectedFTPNr = index;
        // The label must be set before SaveFTP, which takes its value from there.
        me->FTP(me->ftps[static_cast<std::size_t>(index)]);
        me->SaveFTP();
    });
}

void Cat3Manager::ShowFTPNotSet(bool shown) {
    for (const NodeRef& ref : {FTPNotSet, Page3_FTPNotSet})
        if (auto mark = ref.lock()) mark->SetActive(shown);
}

void Cat3Manager::SaveFTP() {
    LoginManager::UserInfo* user = User();
    const std::optional<int> watts = WholeNumber(FTP());
    // A label that is not a whole number is never sent. The "not set" marks appear, and the label
    // goes back to the user's FTP, or to "0" without a user.
    if (!watts) {
        ShowFTPNotSet(true);
        FTP(std::to_string(user ? user->ftp : 0));
        return;
    }
    ShowFTPNotSet(false);
    auto* api = APIManager::instance;
    if (!api || !user) {
        Log::Error("Cat3Manager: no session to save the FTP with");
        return;
    }
    const std::string text = FTP();
    Ref<Cat3Manager> self(this);
    // The field errors are only logged, so they are taken in whatever shape they come (a
    // success carries an empty text there).
    api->Call<std::shared_ptr<APIDef::RegisterData>, Json>(
        "user", FormFields{{"fname", user->fname}, {"lname", user->lname}, {"ftp", text}},
        [value = *watts](std::shared_ptr<APIDef::RegisterData>) {
            Log::Info("ftp updated!");
            if (LoginManager::UserInfo* u = User()) u->ftp = value;
            if (auto* gateway = MobileGateway::instance)
                gateway->FTPChange(static_cast<float>(value));
        },
        [self](const std::string& error, const Json&) {
            Log::Warning("Cat3Manager: the FTP was not saved: " + error);
            // The label shows what the server holds, not a value it refused.
            Cat3Manager* me = self.Get();
            LoginManager::UserInfo* u = User();
            if (me && u) me->FTP(std::to_string(u->ftp));
        });
}

void Cat3Manager::Page3Open() {
    auto& settings = GetEngine().GetPlatform().settings;
    const int source = settings ? settings->GetInt(kFTPSourceKey, 0) : 0;
    // The toggle being on stands for TrainingPeaks, which is also the source when nothing is
    // stored.
    if (Toggle* toggle = Page3_FTPSourceToggle.Get()) toggle->SetIsOnWithoutNotify(source == 0);
    CheckFTPSource();
    PopulateServerDropdown();
}

void Cat3Manager::SelectFTPSource(bool tp) {
    // TrainingPeaks cannot be chosen without a link: the stored source stays as it is and the
    // connected services page opens instead.
    if (tp && !tpConnected) {
        // Not from inside the opening of the FTP page, which would then cover the new page.
        Invoke("OpenConnectedServices", 0, [this] {
            if (PageManager* pm = Pages()) pm->JumpToPage("3", "2");
        });
        return;
    }
    if (auto& settings = GetEngine().GetPlatform().settings) {
        settings->SetInt(kFTPSourceKey, tp ? 0 : 1);
        settings->Save();
    }
    CheckFTPSource();
}

void Cat3Manager::CheckFTPSource() {
    auto& settings = GetEngine().GetPlatform().settings;
    const int source = settings ? settings->GetInt(kFTPSourceKey, 0) : 0;
    // Source 0 without a link goes to SelectFTPSource, which schedules the services page and
    // returns, leaving the colours alone. The two methods cannot call each other endlessly:
    // SelectFTPSource(true) comes back here only when tpConnected is true, and then this branch is
    // not taken.
    if (source == 0 && !tpConnected) {
        SelectFTPSource(true);
        return;
    }
    const bool manual = source == 1;
    const Color active = Color::White();
    const Color inactive = Page3_FTPDeactivateColor;
    for (const auto& text :
         {Page3_FTPManualTitleTxt, Page3_FTPManualTitle2Txt, Page3_FTPManualDropDownTxt})
        if (Text* t = text.Get()) t->color = manual ? active : inactive;
    // The greyed-out list button must not take taps while TrainingPeaks supplies the FTP.
    if (Image* button = Page3_FTPManualDropDownBtn.Get()) button->raycastTarget = manual;
    for (const auto& text : {Page3_FTPTPTitle2Txt, Page3_FTPTPTitleTxt, Page3_FTPTPValueTxt})
        if (Text* t = text.Get()) t->color = manual ? inactive : active;
}

void Cat3Manager::PopulateServerDropdown() {
    Dropdown* dropdown = page0_ServerSelectDropDown.Get();
    if (!dropdown) return;
    auto* api = APIManager::instance;
    if (api && api->CurrentAppType == APIManager::AppType::SuperTest) {
        dropdown->GetNode().SetActive(false);
        return;
    }
    dropdown->ClearOptions();
    // This runs at each opening of the page, so the earlier listener is removed first; otherwise
    // one choice would be handled several times. The token is cleared because the return below may
    // leave no listener.
    dropdown->onValueChanged.Remove(serverDropDownToken);
    serverDropDownToken = 0;
    const LoginManager::UserInfo* user = User();
    const int level = user ? user->super_user : 0;
    if (level <= 0 || !api) {
        dropdown->GetNode().SetActive(false);
        return;
    }
    dropdown->GetNode().SetActive(true);
    const auto servers = api->Servers();
    std::vector<std::string> names;
    const std::size_t count = servers ? servers->size() : 0;
    // The level is the last position offered: level 1 with four servers lists positions 0 and 1,
    // and level 5 with three lists all three. Levels of 0 and below have already returned, so the
    // cast cannot wrap. The names keep the servers' order, because OnApiValueChanged uses the
    // chosen position as an index into Servers().
    for (std::size_t i = 0; i < count && i <= static_cast<std::size_t>(level); ++i)
        names.push_back((*servers)[i].name);
    dropdown->AddOptions(names);
    const auto current = api->CurrentAPI();
    for (std::size_t i = 0; current && i < names.size(); ++i) {
        if ((*servers)[i].api == *current) {
            dropdown->SetValueWithoutNotify(static_cast<int>(i));
            break;
        }
    }
    Ref<Cat3Manager> self(this);
    // Added last, after the options and the current value are in place, so that only later changes
    // reach OnApiValueChanged.
    serverDropDownToken = dropdown->onValueChanged.Add([self](int index) {
        if (Cat3Manager* me = self.Get()) me->OnApiValueChanged(index);
    });
}

void Cat3Manager::OnApiValueChanged(int apiIndex) {
    auto* api = APIManager::instance;
    const auto servers = api ? api->Servers() : nullptr;
    // The list is fetched anew for each choice, so the position is checked against its present
    // size.
    if (!servers || apiIndex < 0 || apiIndex >= static_cast<int>(servers->size())) {
        Log::Error("Cat3Manager: no server at position " + std::to_string(apiIndex));
        return;
    }
    const std::string name = (*servers)[static_cast<std::size_t>(apiIndex)].name;
    if (auto* gateway = MobileGateway::instance) gateway->SendNav("api_name_change", name);
    api->SetAPIName(name);
    // The session belongs to the server it was made on: it ends here, with its stored login, so
    // its token never goes to the new server.
    OnAlertLogoutOkClick();
    if (PageManager* pm = Pages())
        pm->ShowCustomPopup("Warning",
                            "You will need to restart this app for the effect to take place", {});
}

}  // namespace nolvi
