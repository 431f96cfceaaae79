/*
 * Builds the lists a rider chooses from and opens the platform's native pickers on them. Countries
 * come from the web API, while heights and weights are generated one entry per centimetre or
 * kilogram, so a position in those lists also stands for a value. A click method hands the picker
 * a list and the last choice; the answer arrives in a callback that holds a Ref, gives up if the
 * manager is gone or the pick was not confirmed, then stores the choice and updates the labels.
 * List picks are also checked against the list size before they are used.
 */
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Pickers.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace nolvi {

// The value lists and the native pickers shared by the details form and the registration.

namespace {

// The lower bounds fix what a list position means: height entry 40 is 180 cm, weight entry 45 is
// 75 kg. The profile code converts with the plain numbers 140 and 30, so a bound changed here must
// be changed there as well.
constexpr int kLowestHeight = 140;
constexpr int kHighestHeight = 220;
constexpr int kLightestWeight = 30;
constexpr int kHeaviestWeight = 300;
constexpr int kUnknownHeight = 180;  // offered when nobody is logged in

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

void SetFlag(const Ref<Image>& image, const std::string& code) {
    Image* f = image.Get();
    if (!f) return;
    const auto sprite = PageManager::GetFlagSprite(code);
    f->sprite = sprite.value_or("");
    // Without a sprite an image is a plain box: no flag rather than a blank one.
    f->GetNode().SetActive(sprite.has_value());
}

// Null when there is no login manager or nobody is logged in, so callers test it. The pointer is
// only borrowed from the login manager.
LoginManager::UserInfo* User() {
    auto* login = LoginManager::instance;
    return login ? login->loggedInUserInfo.get() : nullptr;
}

// A picked index that names an entry of a list of `count`.
bool Within(int index, std::size_t count) {
    // With a count of 2, indexes 0 and 1 pass, while -1 and 2 are refused.
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

}  // namespace

// Pads with zeros, so 1990, 1, 1 becomes "1990-01-01". That is ten characters plus the terminator,
// and snprintf cuts off anything beyond the 16 bytes.
std::string Cat3Manager::DateText(const BirthDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Empties the visible lists at once and refills them when the reply arrives, so a country picker
// opened in between has no entries to offer.
void Cat3Manager::FillCountryDropDown() {
    countriesToShow.clear();
    countriesNamesToShow.clear();
    auto* api = APIManager::instance;
    if (!api) {
        Log::Error("Cat3Manager: no web API client for the countries");
        return;
    }
    Ref<Cat3Manager> self(this);
    api->Call<std::vector<APIDef::CountriesData>>(
        "countries", std::nullopt,
        [self](std::vector<APIDef::CountriesData> list) {
            Cat3Manager* me = self.Get();
            if (!me) return;
            me->countries = std::move(list);
            // Cleared again because two requests may be under way together; otherwise the second
            // reply would append every country a second time.
            me->countriesToShow.clear();
            me->countriesNamesToShow.clear();
            for (const auto& country : me->countries) {
                // A hidden country is left out of both lists together, which keeps a name and its
                // record at the same position. Positions in countriesToShow therefore need not
                // match those in countries.
                if (country.hidden != 0) continue;
                me->countriesToShow.push_back(country);
                me->countriesNamesToShow.push_back(country.name);
            }
        },
        [](const std::string& error, const std::string&) {
            Log::Info("API failed to get countries: " + error);
        });
}

// Stores the metric and imperial text of each height as a pair, 81 entries from 140 to 220 cm.
// Entry i has to stay i + 140 cm, since the selected position is converted back to centimetres
// when the details are sent.
void Cat3Manager::FillHeightDropDown() {
    heights.clear();
    for (int cm = kLowestHeight; cm <= kHighestHeight; ++cm)
        heights.emplace_back(PageManager::GetMetricHeightStringFromCM(static_cast<float>(cm)),
                             PageManager::GetImperialHeightStringFromCM(static_cast<float>(cm)));
}

void Cat3Manager::FillWeightDropDown() {
    weight.clear();
    for (int kg = kLightestWeight; kg <= kHeaviestWeight; ++kg)
        weight.push_back(PageManager::GetWeightStringFromKilo(static_cast<float>(kg), true, 0));
}

void Cat3Manager::ClickBdayButton() {
    auto pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) return;
    // With no birthday yet the picker opens on a plausible adult's year, not on year 0.
    Pickers::Date initial{1990, 1, 1};
    if (!selectedBdayDate.Empty())
        initial = {selectedBdayDate.year, selectedBdayDate.month, selectedBdayDate.day};
    Ref<Cat3Manager> self(this);
    pickers->PickDate(initial, [self](bool ok, Pickers::Date picked) {
        Cat3Manager* me = self.Get();
        if (!me || !ok) return;
        // Stored even before the form is sent: UpdateUserInfo reads the date from here and not
        // from the label.
        me->selectedBdayDate = {picked.year, picked.month, picked.day};
        const std::string text = DateText(me->selectedBdayDate);
        SetText(me->register_bdayTxt, text);
        SetText(me->detail_bdayTxt, text);
    });
}

void Cat3Manager::ClickCountriesDropdown() {
    auto pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) return;
    Ref<Cat3Manager> self(this);
    pickers->PickFromList("Country", countriesNamesToShow, selectedCountryNr,
                          [self](bool ok, int index) {
                              Cat3Manager* me = self.Get();
                              // The size is tested when the answer comes, not when the picker
                              // opens, because a country reply may have rebuilt the list in the
                              // meantime.
                              if (!me || !ok || !Within(index, me->countriesToShow.size())) return;
                              me->selectedCountryNr = index;
                              const auto& country = me->countriesToShow[index];
                              SetText(me->register_countryTxt, country.name);
                              SetText(me->detail_countryTxt, country.name);
                              SetFlag(me->register_countryFlagImg, country.code1);
                              SetFlag(me->detail_countryFlagImg, country.code1);
                          });
}

void Cat3Manager::ClickGenderDropdown() {
    auto pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) return;
    // The order carries meaning: the position is stored as the gender code, 0 for male and 1 for
    // female, and is sent to the server as that number. Being static, the list can be used in the
    // callback without a capture.
    static const std::vector<std::string> kGenders = {"Male", "Female"};
    Ref<Cat3Manager> self(this);
    pickers->PickFromList("Gender", kGenders, selectedGenderNr, [self](bool ok, int index) {
        Cat3Manager* me = self.Get();
        if (!me || !ok || !Within(index, kGenders.size())) return;
        me->selectedGenderNr = index;
        SetText(me->register_genderTxt, kGenders[index]);
        SetText(me->detail_genderTxt, kGenders[index]);
    });
}

void Cat3Manager::ClickUnitsDropdown() {
    auto pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) return;
    static const std::vector<std::string> kUnits = {"Metric", "Imperial"};
    Ref<Cat3Manager> self(this);
    pickers->PickFromList("Units", kUnits, selectedUnitsNr, [self](bool ok, int index) {
        Cat3Manager* me = self.Get();
        if (!me || !ok || !Within(index, kUnits.size())) return;
        me->selectedUnitsNr = index;
        SetText(me->register_unitsTxt, kUnits[index]);
        // Position 0 is metric and 1 is imperial; setRegisterUnits relies on that order.
        me->setRegisterUnits(index);
    });
}

void Cat3Manager::setRegisterUnits(int idx) {
    // The unit system is switched before the lists are rebuilt, so their texts are made under the
    // new setting.
    PageManager::SetImperial(idx != 0);
    FillHeightDropDown();
    FillWeightDropDown();
}

void Cat3Manager::ClickHeightDropdown() {
    auto pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) return;
    const LoginManager::UserInfo* user = User();
    const float cm = user ? static_cast<float>(user->height) : static_cast<float>(kUnknownHeight);
    // The current texts are worked out only while they are empty; after that a pick replaces them,
    // and the next opening preselects that pick.
    if (metricHeight.empty()) {
        metricHeight = user ? PageManager::GetHeightStringFromCM(cm) : "180";
        Log::Info("the current height is " + metricHeight);
    }
    if (imperialHeight.empty()) imperialHeight = PageManager::GetImperialHeightStringFromCM(cm);

    const bool imperial = PageManager::IsImperial();
    std::vector<std::string> options;
    for (const auto& [metric, imperialText] : heights) {
        const std::string& text = imperial ? imperialText : metric;
        // Neighbouring centimetres can give the same imperial text, so repeats are dropped there.
        // Metric entries are all kept, which leaves the metric option positions equal to those in
        // heights.
        if (!imperial || std::find(options.begin(), options.end(), text) == options.end())
            options.push_back(text);
    }
    const std::string& current = imperial ? imperialHeight : metricHeight;
    const auto at = std::find(options.begin(), options.end(), current);
    // A current text that is not among the options gives -1, meaning no preselected entry.
    const int preselected = at == options.end() ? -1 : static_cast<int>(at - options.begin());

    Ref<Cat3Manager> self(this);
    pickers->PickFromList("Height", options, preselected,
                          [self, options, imperial](bool ok, int index) {
                              Cat3Manager* me = self.Get();
                              if (!me || !ok || !Within(index, options.size())) return;
                              const std::string& chosen = options[index];
                              // Final for metric, where option 40 is heights entry 40. An imperial
                              // position counts texts without repeats and is replaced below by a
                              // position in heights.
                              me->selectedHeightNr = index;
                              if (imperial) {
                                  // Several centimetres share one imperial text: the tallest of
                                  // them is kept.
                                  for (std::size_t i = 0; i < me->heights.size(); ++i) {
                                      // The loop does not stop at a match, so a later one
                                      // overwrites an earlier one: if entries 40 and 41 share the
                                      // text, 41 remains, which is 181 cm.
                                      if (me->heights[i].second != chosen) continue;
                                      me->selectedHeightNr = static_cast<int>(i);
                                      me->metricHeight = me->heights[i].first;
                                      me->imperialHeight = chosen;
                                  }
                              } else {
                                  me->metricHeight = chosen;
                              }
                              SetText(me->register_heightTxt, chosen);
                              SetText(me->detail_heightTxt, chosen);
                          });
}

void Cat3Manager::ClickWeightDropdown() {
    auto pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) return;
    Ref<Cat3Manager> self(this);
    pickers->PickFromList("Weight", weight, selectedWeightNr, [self](bool ok, int index) {
        Cat3Manager* me = self.Get();
        if (!me || !ok || !Within(index, me->weight.size())) return;
        me->selectedWeightNr = index;
        SetText(me->register_weightTxt, me->weight[index]);
        SetText(me->page0_weightLabel, me->weight[index]);
        PageManager* pm = me->Pages();
        const MAPage* current =
            pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
        // On the profile page, pages[0], a pick is saved at once. On other pages it only changes
        // the selection and the labels.
        if (current && !me->pages.empty() && current == me->pages[0].Get()) me->submitWeight(index);
    });
}

}  // namespace nolvi
