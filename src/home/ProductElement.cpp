/*
 * Fills a product tile and keeps one tile marked across the app. A tile is filled either directly
 * through Set or, in a pooled list, through Setup from the element data. Both end by settling the
 * mark through Select or Unselect, which write it back to the element data of a pooled tile. The
 * static selectedProduct is shared by the tiles, so a Select on one takes the mark off another.
 */
#include "home/ProductElement.h"

#include <any>

#include "app/PageManager.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "home/Cat4Equipment.h"
#include "platform/Ascii.h"
#include "platform/ui/Button.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"

namespace nolvi {

void ProductElement::Set(std::shared_ptr<APIDef::Product> p, const std::string& name,
                         const std::string& pictureUrl) {
    product = std::move(p);
    if (Text* t = label2.Get()) t->text = AsciiUpper(name);
    if (WebImage* img = image.Get()) img->LoadImage(pictureUrl);
    // A newly filled tile starts unmarked, so a caller that wants it marked has to call Select
    // after Set.
    Unselect();
}

void ProductElement::Unselect() {
    if (_elem) elem.data["selected"] = std::string("false");
    if (Text* t = label1.Get()) t->text.clear();
    SelectProduct(false);
}

void ProductElement::Select() {
    if (_elem) elem.data["selected"] = std::string("true");
    const Cat4Equipment::GearKind* kind = product ? Cat4Equipment::KindOf(product->type) : nullptr;
    if (Text* t = label1.Get()) t->text = kind ? std::string("CURRENT ") + kind->mark : "";
    SelectProduct(true);
    ProductElement* previous = selectedProduct.Get();
    // The check against this keeps a repeated Select from wiping the mark it has just set.
    if (previous && previous != this) previous->Unselect();
    selectedProduct = this;
}

void ProductElement::Setup(int placement, const std::vector<ScrollviewElementData>& allData) {
    ScrollViewElement::Setup(placement, allData);
    if (placement < 0 || static_cast<std::size_t>(placement) >= allData.size()) return;
    // Set before the mark is settled below, as Select and Unselect touch elem only when this is
    // true.
    _elem = true;
    const auto it = elem.data.find("product");
    // The pointer form of any_cast gives null for a value of another type, where the reference
    // form would throw.
    const auto* p = it == elem.data.end()
                        ? nullptr
                        : std::any_cast<std::shared_ptr<APIDef::Product>>(&it->second);
    product = p ? *p : nullptr;
    if (Text* t = label2.Get()) t->text = AsciiUpper(elem.Text("name"));
    if (WebImage* img = image.Get()) img->LoadImage(elem.Text("image"));
    if (elem.Text("selected") == "true")
        Select();
    else
        Unselect();
}

void ProductElement::SelectProduct(bool on) {
    if (auto mark = selected.lock()) mark->SetActive(on);
}

void ProductElement::OnClick() {
    PageManager* pm = PageManager::instance;
    Cat4Equipment* equipment = pm ? pm->cat4Equipment.Get() : nullptr;
    if (equipment && product) equipment->SetDetailPage(*product);
}

void ProductElement::Awake() {
    if (Button* button = GetNode().GetComponent<Button>()) {
        Ref<ProductElement> self(this);
        button->onClick.Add([self] {
            if (ProductElement* me = self.Get()) me->OnClick();
        });
    }
}

// Points a copy's references at its own parts instead of the template's. The product is a shared
// record and needs no remapping.
void ProductElement::RemapReferences(const CloneMap& map) {
    RemapComponent(label1, map);
    RemapComponent(label2, map);
    RemapComponent(image, map);
    RemapNode(selected, map);
}

}  // namespace nolvi
