/*
 * Shows one online rider in a recycled list row and turns a tap into a question whether to ride
 * along. Setup copies the row's record into elem, and Onclick later reads that copy, so a tap
 * concerns the rider last set up. Onclick hands the rider to the home page before asking; OnYes
 * then passes no rider and just calls JoinRide, or brings up the missing Screen App popup after a
 * short delay.
 */
#include "home/RiderInfoElement.h"

#include <any>
#include <memory>

#include "app/PageManager.h"
#include "backend/records/AccountRecords.h"
#include "home/Cat2Home.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi {

namespace {

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

}  // namespace

void RiderInfoElement::Awake() {
    SetText(nameLabel, "");
    SetText(infoLabel, "");
    if (Image* f = flag.Get()) f->GetNode().SetActive(false);
    // Listeners are not copied with a row, so each row listens for itself.
    if (auto* button = GetNode().GetComponent<Button>()) {
        Ref<RiderInfoElement> self(this);
        button->onClick.Add([self] {
            if (RiderInfoElement* me = self.Get()) me->Onclick();
        });
    }
}

void RiderInfoElement::Setup(int placement, const std::vector<ScrollviewElementData>& allData) {
    index = placement;
    // An out-of-range placement changes index only: elem, the labels and the flag keep the
    // previous rider.
    if (placement < 0 || placement >= static_cast<int>(allData.size())) return;
    elem = allData[static_cast<std::size_t>(placement)];
    lastIndex = placement;
    SetText(nameLabel, elem.Text("name"));
    SetText(infoLabel, elem.Text("info"));
    SetText(avgLabel, elem.Text("avg"));
    Image* f = flag.Get();
    if (!f) return;
    const std::string code = elem.Text("countrycode");
    const auto sprite = code.empty() ? std::nullopt : PageManager::GetFlagSprite(code);
    if (!sprite) {
        // A hidden flag shows no country, so the next rider's flag is set afresh.
        f->GetNode().SetActive(false);
        countryCode = kNoCountry;
        return;
    }
    f->GetNode().SetActive(true);
    // The sprite is assigned only when the country differs from the one shown. For riders "de",
    // "de", "fr" in turn, the second leaves the image alone.
    if (countryCode == kNoCountry || countryCode != code) {
        countryCode = code;
        f->sprite = *sprite;
    }
}

void RiderInfoElement::Onclick() {
    PageManager* pm = PageManager::instance;
    Cat2Home* home = pm ? pm->cat2Home.Get() : nullptr;
    if (!home) return;
    const auto it = elem.data.find("user");
    // The pointer form of any_cast yields null for a value of another type instead of throwing, so
    // such a record counts as having no user.
    const auto* user = it == elem.data.end()
                           ? nullptr
                           : std::any_cast<std::shared_ptr<APIDef::UserActive>>(&it->second);
    // This must come before joinRideWith is read below, which is tested for the rider just handed
    // over.
    home->SetJoinInfo(elem.Text("uuid"), elem.Text("name"), elem.Text("countrycode"),
                      user ? *user : nullptr);
    // A rider who cannot be joined is not offered.
    if (!home->joinRideWith) return;
    Ref<RiderInfoElement> self(this);
    pm->ShowCustomPopup("", "Ride with " + elem.Text("name") + " on " + elem.Text("info") + "?",
                        {PageManager::CustomPopupButton(
                             "Yes",
                             [self] {
                                 if (RiderInfoElement* me = self.Get()) me->OnYes();
                             },
                             true),
                         PageManager::CustomPopupButton(
                             "No", [] {}, true)},
                        "", false, 200);
}

void RiderInfoElement::OnYes() {
    if (Cat5Manager::ScreenAppReady()) {
        PageManager* pm = PageManager::instance;
        if (Cat2Home* home = pm ? pm->cat2Home.Get() : nullptr) home->JoinRide();
        return;
    }
    Ref<RiderInfoElement> self(this);
    Invoke("noScreen", kNoScreenDelay, [self] {
        if (RiderInfoElement* me = self.Get()) me->noScreen();
    });
}

void RiderInfoElement::noScreen() {
    Cat5Manager::ShowNoScreenAppPopup();
}

void RiderInfoElement::RemapReferences(const CloneMap& map) {
    // A Ref added to this row needs its own line here, or a copied row keeps the old reference.
    RemapComponent(flag, map);
    RemapComponent(nameLabel, map);
    RemapComponent(infoLabel, map);
    RemapComponent(avgLabel, map);
}

}  // namespace nolvi
