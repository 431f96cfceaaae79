// An Orvane road's edit form, its share code, importing a road by code and deleting one.
#include <string>

#include "app/DeepLinkingManager.h"
#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "app/PageStackManager.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/WebDelete.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/Pickers.h"
#include "platform/Record.h"
#include "platform/Url.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat8Manager.h"

namespace nolvi {

namespace {

constexpr double kDeleteDelay = 0.2;

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

void SetInput(const Ref<InputField>& field, const std::string& text) {
    if (InputField* f = field.Get()) f->SetText(text);
}

std::string InputText(const Ref<InputField>& field) {
    const InputField* f = field.Get();
    return f ? f->GetText() : std::string();
}

// A code without a flag sprite also hides the image's node, so the flag of the country shown
// before never stays beside a new name.
void SetFlag(const Ref<Image>& image, const std::string& code) {
    Image* f = image.Get();
    if (!f) return;
    auto sprite = PageManager::GetFlagSprite(code);
    f->sprite = sprite.value_or("");
    f->GetNode().SetActive(sprite.has_value());
}

void WaitOverlay(bool visible) {
    if (PageManager* pm = PageManager::instance) pm->Wait(visible);
}

// Every popup of these pages: no title, the message in a body 200 high.
void Popup(const std::string& message, std::vector<PageManager::CustomPopupButton> buttons) {
    if (PageManager* pm = PageManager::instance)
        pm->ShowCustomPopup("", message, buttons, "", false, 200);
}

// The button's action only logs, so it suits popups that have nothing to do once they are read.
// The delete question builds its own pair of buttons instead.
PageManager::CustomPopupButton OkButton() {
    return PageManager::CustomPopupButton("OK", std::function<void()>([] { Log::Info("OK"); }),
                                          true);
}

void OpenPage(const Ref<MAPage>& page) {
    PageManager* pm = PageManager::instance;
    if (MAPage* p = page.Get(); pm && p) pm->JumpToPage(p);
}

// Returns a reference, not a copy: it points into the given list, or at a static empty string when
// there are no messages, so the list has to outlive the use of the result.
const std::string& FirstOf(const std::vector<std::string>& messages) {
    static const std::string none;
    return messages.empty() ? none : messages.front();
}

}  // namespace

// The country positions kept in selectedCountryNr are indexes into this list and mean nothing
// against another. It is empty while there is no page manager or profile, and callers look it up
// afresh, checking any position they kept earlier against its present size.
const std::vector<APIDef::CountriesData>& Cat8Manager::CountriesToShow() {
    static const std::vector<APIDef::CountriesData> none;
    PageManager* pm = PageManager::instance;
    const Cat3Manager* profile = pm ? pm->cat3Manager.Get() : nullptr;
    return profile ? profile->countriesToShow : none;
}

// --- Editing ------------------------------------------------------------------------------------

void Cat8Manager::EditCurrentOrvaneRoad() {
    // The page opens before the guard below, so it shows even when there is no API or current road
    // to load.
    OpenPage(OrvaneRoadsEditPage);
    APIManager* api = APIManager::instance;
    if (!api || !currentM) return;
    WaitOverlay(true);
    Ref<Cat8Manager> self(this);
    // The id is copied now because currentM may point at another road by the time the reply
    // arrives.
    const int id = currentM->id;
    api->Call<std::vector<std::shared_ptr<APIDef::OrvaneRoadInfo>>>(
        "roads/orvane?processed=1", std::nullopt,
        [self, id](std::vector<std::shared_ptr<APIDef::OrvaneRoadInfo>> roads) {
            Cat8Manager* me = self.Get();
            if (!me) return;
            // The reply is the whole list, so the road is picked out by id, passing over null
            // entries. If the id is not among them the form keeps what it already shows.
            for (const auto& road : roads)
                if (road && road->id == id) {
                    me->CreateCurrentOrvaneRoad(road);
                    break;
                }
            WaitOverlay(false);
        },
        [](const std::string&, const std::string&) {
            Log::Warning("Error receiving the Orvane Road!");
            WaitOverlay(false);
        });
}

// Opening the page again is harmless after EditCurrentOrvaneRoad and lets this method be called by
// itself. A null road leaves the form and currentSelectedOR untouched.
void Cat8Manager::CreateCurrentOrvaneRoad(std::shared_ptr<APIDef::OrvaneRoadInfo> road) {
    OpenPage(OrvaneRoadsEditPage);
    if (!road) return;
    // The form is filled before the pointer is moved away. In the other order road would be null
    // here and the dereference would fail.
    FillEditForm(*road);
    currentSelectedOR = std::move(road);
}

// Overwrites whatever the form holds, including unsaved typing. It runs when a road is loaded for
// editing and also at the end of ShowDetailOR, so the edit tab is already filled when it opens.
void Cat8Manager::FillEditForm(const APIDef::OrvaneRoadInfo& road) {
    // -1 stands for no position in the list. With country ids 7, 12 and 31, a road whose country
    // is 12 gets position 1. A country not in the list leaves -1, yet its name and flag still show
    // below, since they come from the road, and GenerateOrvaneRoad then sends the road's own
    // country id.
    selectedCountryNr = -1;
    if (road.country) {
        const auto& countries = CountriesToShow();
        for (std::size_t i = 0; i < countries.size(); ++i)
            if (countries[i].id == road.country->id) {
                selectedCountryNr = static_cast<int>(i);
                break;
            }
    }
    SetText(OR_countryTxt, road.country ? road.country->name : std::string());
    SetFlag(OR_countryFlagImg, road.country ? road.country->code1 : std::string());
    SetInput(OR_name, road.label);
    SetInput(OR_banner_link, road.banner_url);
    SetInput(OR_description, road.description);
}

// Choosing a country changes only the form: the position is kept in selectedCountryNr, and the
// server hears of it when GenerateOrvaneRoad runs.
void Cat8Manager::ClickCountriesDropdown() {
    auto pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) return;
    std::vector<std::string> names;
    // Names go in list order without skipping any, so the index the picker returns is also the
    // position in the country list.
    for (const auto& country : CountriesToShow()) names.push_back(country.name);
    Ref<Cat8Manager> self(this);
    pickers->PickFromList("Country", names, selectedCountryNr, [self](bool ok, int index) {
        Cat8Manager* me = self.Get();
        // The list is looked up again because it may have changed while the picker was open. The
        // index is checked against the list as it is now, and a cancelled pick leaves the earlier
        // choice alone.
        const auto& countries = CountriesToShow();
        if (!me || !ok || index < 0 || index >= static_cast<int>(countries.size())) return;
        me->selectedCountryNr = index;
        const auto& country = countries[static_cast<std::size_t>(index)];
        SetText(me->OR_countryTxt, country.name);
        SetFlag(me->OR_countryFlagImg, country.code1);
    });
}

// Posts the form for the current road. A success writes the texts into the records in memory and
// redraws the detail page from them, without fetching the road again; a failure leaves the form as
// typed and puts the server's messages beside the fields.
void Cat8Manager::GenerateOrvaneRoad() {
    APIManager* api = APIManager::instance;
    if (!api || !currentM) return;
    WaitOverlay(true);
    // Messages from an earlier attempt go first, because the failure handler writes only the
    // labels it has a message for and would leave the others standing.
    ClearErrors();
    // A position the country list no longer has sends the road's own country.
    const auto& countries = CountriesToShow();
    // The fallback is 0 when the road has no country. With position 4 kept and a list that has
    // shrunk to 3 countries, the test below fails and this value is sent; position 2 would pass
    // and send the third country's id.
    int countryId = currentM->country ? currentM->country->id : 0;
    if (selectedCountryNr >= 0 && selectedCountryNr < static_cast<int>(countries.size()))
        countryId = countries[static_cast<std::size_t>(selectedCountryNr)].id;
    FormFields form;
    form.emplace_back("label", InputText(OR_name));
    form.emplace_back("banner_link", InputText(OR_banner_link));
    form.emplace_back("description", InputText(OR_description));
    form.emplace_back("country_id", std::to_string(countryId));
    Ref<Cat8Manager> self(this);
    // The field messages are read apart: a success envelope carries "" in their place.
    api->Call<Json, Json>(
        "roads/orvane/" + std::to_string(currentM->id), std::move(form),
        [self](Json) {
            Cat8Manager* me = self.Get();
            // The overlay is lowered before the checks, so it goes away even if this manager or
            // its current road is gone.
            WaitOverlay(false);
            if (!me || !me->currentM) return;
            const std::string label = InputText(me->OR_name);
            const std::string banner = InputText(me->OR_banner_link);
            const std::string description = InputText(me->OR_description);
            me->currentM->label = label;
            me->currentM->banner_url = banner;
            me->currentM->description = description;
            // currentOR is a separate object made by MakeRoadInfo, so changing currentM does not
            // reach it. ShowDetailOR below replaces it with a fresh one, while this updates the
            // object that others may still hold.
            if (me->currentOR) {
                me->currentOR->label = label;
                me->currentOR->banner_url = banner;
                me->currentOR->description = description;
            }
            me->ShowDetailOR(me->currentM);
            // Saved: back to the road's page, which shows it as it is now.
            PageManager* pm = PageManager::instance;
            MAPage* shown =
                pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
            // Going back is right only while the edit page is still on top. If the user has moved
            // on during the request, it would close some other page. shown is null whenever pm is,
            // so the first test also guards the call.
            if (shown && shown == me->OrvaneRoadsEditPage.Get()) pm->GoBack();
        },
        [self](const std::string& error, const Json& messages) {
            APIDef::OrvaneRoadGenerateError details;
            // A read that fails partway may have filled some fields, so the record is reset to
            // empty rather than used half read. Messages that are no object, such as a plain
            // string, leave it empty as well, and then only the log tells of the error.
            if (messages.is_object() && !TryReadRecord(messages, details))
                details = APIDef::OrvaneRoadGenerateError{};
            Log::Warning("Failed! " + WriteRecord(details).dump() + " " + error);
            WaitOverlay(false);
            Cat8Manager* me = self.Get();
            if (!me) return;
            // Only the first message of a field is shown, and a field without messages keeps the
            // blank label set by ClearErrors.
            if (!details.description.empty())
                SetText(me->OR_description_error, FirstOf(details.description));
            if (!details.label.empty()) SetText(me->OR_name_error, FirstOf(details.label));
        });
}

void Cat8Manager::ClearErrors() {
    SetText(OR_name_error, "");
    SetText(OR_description_error, "");
    SetText(OR_country_error, "");
}

// --- Sharing and importing ----------------------------------------------------------------------

void Cat8Manager::ShareCurrentOrvaneRoad() {
    APIManager* api = APIManager::instance;
    if (!api || !currentM) return;
    WaitOverlay(true);
    // Taken as text up front, since the failure handler logs it after currentM may have changed.
    const std::string id = std::to_string(currentM->id);
    api->Call<std::shared_ptr<APIDef::OrvaneRoadShareCode>>(
        "road/orvane/code/" + id, std::nullopt,
        [](std::shared_ptr<APIDef::OrvaneRoadShareCode> reply) {
            WaitOverlay(false);
            const std::string code = reply ? reply->code : std::string();
            Popup("Share this Orvane Road id with your friends:\n" + code +
                      "\n (copied to the clipboard)",
                  {OkButton()});
            DeepLinkingManager::SetClipboard(code);
        },
        [id](const std::string& error, const std::string&) {
            WaitOverlay(false);
            Log::Warning(error + id);
            Popup("There was an error retrieving the Orvane Road.", {OkButton()});
        });
}

// Success means the server accepted the code, not that the road is ready, so the popup sends the
// user to the library later and no list is fetched here.
void Cat8Manager::ImportOrvaneRoad(const std::string& code) {
    APIManager* api = APIManager::instance;
    if (!api) return;
    WaitOverlay(true);
    SetInput(importORInputField, "");
    FormFields form;
    form.emplace_back("code", code);
    Ref<Cat8Manager> self(this);
    // Encoding keeps a typed character such as & inside the code instead of letting it begin
    // another query parameter. The form carries the same code unencoded.
    api->Call<Json>(
        "road/orvane/attach?code=" + url::EncodeQueryValue(code), std::move(form),
        [self](Json) {
            WaitOverlay(false);
            Popup(
                "We are preparing your new Orvane Road.\nCheck your Library soon to start your "
                "ride.",
                {OkButton()});
            // Cleared again because something may have been typed while the request was running.
            if (Cat8Manager* me = self.Get()) SetInput(me->importORInputField, "");
        },
        [](const std::string& error, const std::string&) {
            WaitOverlay(false);
            Log::Warning(error);
            // A reply that is no API error body (a proxy's page) shows the error itself.
            const auto body = APIManager::GetErrorAPIObject(error);
            Popup(body && !body->message.empty() ? body->message : error, {OkButton()});
        });
}

// --- Deleting -----------------------------------------------------------------------------------

void Cat8Manager::DeleteCurrentOrvaneRoad() {
    // Nothing is deleted until Yes is pressed. The popup may outlive this manager, so the button
    // holds a Ref and looks it up when pressed.
    Ref<Cat8Manager> self(this);
    Popup("Are you sure you want to delete this Orvane Road?",
          {PageManager::CustomPopupButton("Yes", std::function<void()>([self] {
                                              Cat8Manager* me = self.Get();
                                              if (!me) return;
                                              WaitOverlay(true);
                                              // A routine still running from an earlier press is
                                              // stopped before its handle is replaced, so two
                                              // never run side by side. One stopped during its
                                              // opening wait has sent nothing yet.
                                              me->deleteCoroutine.Stop();
                                              me->deleteCoroutine = me->StartCoroutine(
                                                  me->deleteOrvaneRoad(), "deleteOrvaneRoad");
                                          }),
                                          true),
           PageManager::CustomPopupButton("No", std::function<void()>(), true)});
}

// Runs under the overlay raised by the Yes button, so every way out has to lower it.
Routine Cat8Manager::deleteOrvaneRoad() {
    currentSelectedRoad = 0;
    // This copy keeps the record alive and fixed across the waits below, even if another road
    // becomes current meanwhile.
    const std::shared_ptr<APIDef::OrvaneRoadInfo> road = currentM;
    co_await Wait(kDeleteDelay);
    std::optional<HttpRequest> request;
    if (road) request = WebDelete::Request(*this, "roads/orvane/" + std::to_string(road->id));
    // Empty both when there was no current road and when WebDelete gave no request. Past this
    // point road is therefore not null, which the failure message relies on.
    if (!request) {
        Log::Warning("Cat8Manager: no Orvane Road or web API to delete on");
        WaitOverlay(false);
        co_return;
    }
    auto exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(*request));
    // The routine is suspended here until the exchange is over; the response is read only
    // afterwards.
    co_await exchange;
    std::string why;
    if (WebDelete::Read(exchange.Response(), &why) == WebDelete::Outcome::Deleted) {
        OpenPage(OrvaneRoadsPage);
        // Selecting the section fetches the library again, and that is how the deleted road leaves
        // the list: no row is removed by hand.
        SelectLibrarySection();
        // The events pages' road selector lists the Orvane roads too: it fetches them again.
        if (PageManager* pm = PageManager::instance)
            if (Cat6Manager* eventsPages = pm->Cat6Manager.Get()) eventsPages->events.reset();
        WaitOverlay(false);
    } else {
        Log::Warning("Cat8Manager: the Orvane Road " + std::to_string(road->id) +
                     " was not deleted: " + why);
        WaitOverlay(false);
        Popup("The Orvane Road could not be deleted.", {OkButton()});
    }
}

}  // namespace nolvi
