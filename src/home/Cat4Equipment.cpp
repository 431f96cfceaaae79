/*
 * Fetches the rider's equipped gear, owned items and avatars from the server, fills the equipment
 * pages with them and sends the rider's choices back. Lists come through APIManager callbacks,
 * which hold a Ref to the component and test it, since it may be gone when the reply arrives;
 * equipping a product runs as a coroutine. ChangeItemPage fills ownedItems, which SortOwned
 * reorders and ShowPage cuts into tiles. SetDetailPage must store a product before EquipProduct
 * can send it. RefreshMyProducts fills myProducts, which the avatar page also needs for its
 * picture addresses.
 */
#include "home/Cat4Equipment.h"

#include <algorithm>

#include "app/MenuButton.h"
#include "app/PScrollView.h"
#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "home/DiscoveryManager.h"
#include "home/ProductElement.h"
#include "link/MobileGateway.h"
#include "platform/Ascii.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/Record.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace nolvi {

namespace {

// The pointer is borrowed from LoginManager, so callbacks ask for it again instead of capturing it
// across a request. Null means there is no manager or no user info.
LoginManager::UserInfo* User() {
    LoginManager* login = LoginManager::instance;
    return login ? login->loggedInUserInfo.get() : nullptr;
}

// An unset or expired reference is skipped, so callers can write labels without checking them
// first.
void SetText(const Ref<Text>& ref, const std::string& text) {
    if (Text* t = ref.Get()) t->text = text;
}

// The slot of a gear type on page 4-0, in the order of the kinds; -1 for no slot.
int SlotOf(int type) {
    // The bound 4 must match the length of kGearKinds and of slotImages and slotNames, which are
    // indexed with the result. A slot is not a type: type 3 gives slot 1, type 6 gives slot 3, and
    // type 5 gives -1.
    for (int i = 0; i < 4; ++i)
        if (Cat4Equipment::kGearKinds[i].type == type) return i;
    return -1;
}

// A product without a date counts as 0, the start of Unix time, so newest-first puts it after
// products with later dates. The product itself must not be null; ChangeItemPage keeps nulls out
// of ownedItems.
std::int64_t CreatedAt(const Cat4Equipment::ProductPtr& p) {
    return p->created_at ? p->created_at->unix : 0;
}

}  // namespace

// The result points into the static table, so it stays valid and nobody frees it. Callers must
// test for null.
const Cat4Equipment::GearKind* Cat4Equipment::KindOf(int type) {
    const int slot = SlotOf(type);
    return slot < 0 ? nullptr : &kGearKinds[slot];
}

// For asset 12 and gender 1, a helmet ends in "/helmet_12.jpg" and a kit in "/kit_12_F.jpg". A
// type outside kGearKinds gets an empty picture name, as in "/_12.jpg", so the loops over mixed
// products skip such types before calling this.
std::string Cat4Equipment::GetProductSnapshotUrl(int gender, const APIDef::Product& product) {
    const GearKind* kind = KindOf(product.type);
    std::string url = product.snapshots_url + "/" + (kind ? kind->picture : "") + "_" +
                      std::to_string(product.asset_id);
    if (product.type == 6) url += gender != 0 ? "_F" : "_M";
    return url + ".jpg";
}

std::string Cat4Equipment::GetRiderImageUrlFroEquipedProducts(
    int avatarAssetId, const std::vector<ProductPtr>& products) {
    // The empty test must come first, as front() on an empty vector is undefined. Only the first
    // product matters here, and only for its render base; avatar 5 gives "/a5k10b20h0g0.jpg" after
    // that base.
    if (products.empty() || !products.front()) return "";
    return products.front()->renders_url + "/a" + std::to_string(avatarAssetId) + "k10b20h0g0.jpg";
}

int Cat4Equipment::Gender() const {
    // No avatar counts as the default one.
    const LoginManager::UserInfo* user = User();
    return user && user->avatar ? user->avatar->gender : 0;
}

void Cat4Equipment::SendNav(const std::string& command, const std::string& param) {
    if (MobileGateway* gateway = MobileGateway::instance) gateway->SendNav(command, param);
}

void Cat4Equipment::JumpInside(const std::string& id) {
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    // The flag covers only what JumpToPage does before it returns. Work that the page change puts
    // off to a later frame would already see it as false.
    jumpingInside_ = true;
    pm->JumpToPage("4", id);
    jumpingInside_ = false;
}

// Takes away the name and picture of the last opened product, so they do not linger when another
// page opens. The details text stays until SetDetailPage overwrites it.
void Cat4Equipment::EmptyCurrentProduct() {
    SetText(productNameTxt, "");
    if (WebImage* img = productImage.Get()) img->Clear();
}

// Asks for the owned products and adds one job per gear picture to PageManager's preload queue.
// The addresses come from GetProductSnapshotUrl, the same source the tiles and the detail page
// use, so the preloaded pictures are the ones asked for later.
void Cat4Equipment::GetAllItemsForPreloading() {
    const LoginManager* login = LoginManager::instance;
    // Without a session the server would answer 401, which ends the session app-wide.
    if (!login || !login->isLoggedIn) {
        Log::Info("Cat4Equipment: no owned products to preload while not logged in");
        return;
    }
    APIManager* api = APIManager::instance;
    if (!api) return;
    // The preload queue holds an image per job; one of our own serves every job.
    if (!preloadImage) preloadImage = &GetNode().AddComponent<WebImage>();
    Ref<Cat4Equipment> self(this);
    using Products = std::vector<ProductPtr>;
    api->Call<Products>(
        "user/owned-products", std::nullopt,
        [self](Products products) {
            Cat4Equipment* me = self.Get();
            PageManager* pm = PageManager::instance;
            if (!me || !pm) return;
            const int gender = me->Gender();
            // The queue does not exist until something needs it, so the first reply creates it;
            // jobs already queued are kept.
            if (!pm->preloadWebimageQueue) pm->preloadWebimageQueue.emplace();
            for (const auto& product : products) {
                // Only the gear kinds have pictures.
                if (!product || !KindOf(product->type)) continue;
                pm->preloadWebimageQueue->emplace(me->preloadImage,
                                                  GetProductSnapshotUrl(gender, *product));
            }
        },
        [](const std::string& error, const std::string&) {
            Log::Info("Cat4Equipment: owned products not loaded: " + error);
        });
}

// The slot names are blanked after the request has started, which relies on the reply arriving
// later than this call. A reply handled inside RefreshMyProducts would have its names wiped by the
// loop. Blanking also keeps an old name from staying on a slot for which no product comes back.
void Cat4Equipment::OpenCat() {
    SendNav("equipment", "");
    RefreshMyProducts(false);
    for (const Ref<Text>& name : slotNames) SetText(name, "");
    const LoginManager::UserInfo* user = User();
    SetText(gearWeightTxt,
            PageManager::GetWeightStringFromKilo(user ? user->gearWeight : 0, true, 1));
    SetText(gearWeightUnitTxt, PageManager::GetWeightUnitstring());
    if (MobileGateway* gateway = MobileGateway::instance) gateway->RefreshEquippedGear();
}

void Cat4Equipment::HomeClose() {
    if (MobileGateway* gateway = MobileGateway::instance) gateway->RefreshEquippedGear();
}

// Loads the equipped products and fills the slots of page 4-0. With andShowCat the jump to that
// page happens only after a successful reply and after the slots are set; a failed request leaves
// the rider on the current page and the old lists in place.
void Cat4Equipment::RefreshMyProducts(bool andShowCat) {
    APIManager* api = APIManager::instance;
    if (!api) return;
    Ref<Cat4Equipment> self(this);
    using Products = std::vector<ProductPtr>;
    api->Call<Products>(
        "user/equipped-products", std::nullopt,
        [self, andShowCat](Products products) {
            Cat4Equipment* me = self.Get();
            if (!me) return;
            // Null entries go first because the loop below and EquipSelectedAvatar dereference the
            // products without a check.
            std::erase(products, nullptr);
            me->myProducts = products;
            // The user info gets the same shared records as myProducts, so a change to one product
            // is seen through both lists.
            if (LoginManager::UserInfo* user = User()) user->products = products;
            const int gender = me->Gender();
            for (const ProductPtr& p : products) {
                // Types without a slot stay in myProducts but are not drawn. If two products share
                // a type, the later one in the reply takes the slot.
                const int slot = SlotOf(p->type);
                if (slot < 0) continue;
                if (WebImage* img = me->slotImages[slot].Get())
                    img->LoadImage(GetProductSnapshotUrl(gender, *p));
                SetText(me->slotNames[slot], AsciiUpper(p->name));
            }
            if (andShowCat) me->JumpInside("0");
        },
        [](const std::string& error, const std::string&) {
            Log::Info("Cat4Equipment: equipped products not loaded: " + error);
        });
}

// Opens the items page empty under the wait overlay, then fills it when the owned products arrive.
// The reply sets ownedItems, the page count and the sort flags before FilterByNew draws the first
// page.
void Cat4Equipment::ChangeItemPage(int type) {
    PageManager* pm = PageManager::instance;
    // currentGearfilter is a public field, so it is clamped to the three entries of sortButtons
    // before it is used as an index.
    if (MenuButton* sort = sortButtons[std::clamp(currentGearfilter, 0, 2)].Get()) sort->Select();
    if (pm) pm->Wait(true);
    WebImage::ClearQueue();
    EmptyCurrentProduct();
    JumpInside("1");

    // A type outside kGearKinds keeps the title of the items page opened before. The title also
    // goes into the navigation text: type 3 sends "3_HELMET RACK".
    if (const GearKind* kind = KindOf(type)) itemsTitle_ = kind->title;
    SetText(itemsTitleTxt, itemsTitle_);
    SendNav("equipment_selection", std::to_string(type) + "_" + itemsTitle_);

    // The tiles of the type shown before go at once: a failed load shows none.
    ownedItems.clear();
    for (const Ref<ProductElement>& tile : elements)
        if (ProductElement* e = tile.Get()) GetEngine().Destroy(&e->GetNode());
    elements.clear();
    askedType_ = type;
    // The number identifies this request. If type 0 was asked as 1 and type 3 as 2, the reply to 1
    // finds 2 stored and is dropped. Comparing types instead would not tell two requests for the
    // same type apart.
    const std::uint64_t serial = ++itemsSerial_;

    APIManager* api = APIManager::instance;
    if (!api) {
        // No request goes out, so no callback will lower the overlay raised above.
        if (pm) pm->Wait(false);
        return;
    }
    Ref<Cat4Equipment> self(this);
    using Products = std::vector<ProductPtr>;
    api->Call<Products>(
        "user/owned-products", std::nullopt,
        [self, type, serial](Products products) {
            Cat4Equipment* me = self.Get();
            if (!me) return;
            // The rider opened another items page meanwhile: that one's reply fills the page.
            if (serial != me->itemsSerial_) {
                Log::Info("Cat4Equipment: owned products of type " + std::to_string(type) +
                          " dropped: type " + std::to_string(me->askedType_) + " asked since");
                return;
            }
            for (const ProductPtr& p : products) {
                // The request carries no type, so the reply holds owned products of other types as
                // well and is filtered here.
                if (!p || p->type != type) continue;
                Log::Info(p->name);
                me->ownedItems.push_back(p);
            }
            // Equal dates keep the reply's order: each product counts a minute newer than the
            // one before it.
            for (std::size_t i = 0; i < me->ownedItems.size(); ++i) {
                const ProductPtr& p = me->ownedItems[i];
                if (p->created_at) p->created_at->unix += static_cast<std::int64_t>(i) * 60;
            }
            // With the flags back at false, the first press of a sort starts in its default
            // direction, and FilterByNew below starts with the newest items.
            me->newDir = me->unlocksDir = me->nameDir = false;
            me->currentItemPage = 0;
            const int n = static_cast<int>(me->ownedItems.size());
            // Division rounded up: 25 items give (25 + 11) / 12 = 3 pages, 24 give 2, and none
            // give 0.
            me->nPage = (n + kItemsPerPage - 1) / kItemsPerPage;
            me->FilterByNew();
            if (PageManager* p = PageManager::instance) p->Wait(false);
        },
        [self, serial](const std::string& error, const std::string&) {
            Cat4Equipment* me = self.Get();
            // An outdated failure must not lower the overlay, as the newer request is still
            // waiting under it.
            if (!me || serial != me->itemsSerial_) return;
            Log::Info("Cat4Equipment: owned products not loaded: " + error);
            if (PageManager* p = PageManager::instance) p->Wait(false);
        });
}

// Replaces the tiles with those of one page and updates the label and arrows. The label and arrows
// read currentItemPage while the tiles follow the argument, so callers set currentItemPage to the
// same value first.
void Cat4Equipment::ShowPage(int page) {
    SetText(pageLabel, std::to_string(currentItemPage + 1) + "/" + std::to_string(nPage));
    if (Button* b = backBtn.Get()) b->interactable = currentItemPage != 0;
    if (Button* b = forwardBtn.Get()) b->interactable = nPage > 0 && currentItemPage < nPage - 1;

    // The old tiles are destroyed through their references, and one that is already gone is
    // skipped. The list is then emptied so it holds only tiles of the new page.
    for (const Ref<ProductElement>& tile : elements)
        if (ProductElement* e = tile.Get()) GetEngine().Destroy(&e->GetNode());
    elements.clear();

    Node* tmpl = tileTemplate.lock().get();
    Node* parent = tileParent.lock().get();
    if (!tmpl || !parent) return;
    const int gender = Gender();
    for (int i = 0; i < kItemsPerPage; ++i) {
        // Page 1 with i = 3 shows item 15. A negative page would wrap to a huge index in this
        // cast, so the next line tests the page itself before the index; the last page ends early
        // when the items run out.
        const std::size_t at = static_cast<std::size_t>(page * kItemsPerPage + i);
        if (page < 0 || at >= ownedItems.size()) break;
        NodePtr copy = GetEngine().Instantiate(*tmpl, parent);
        copy->SetActive(true);
        // The grid's cells, row by row.
        copy->anchoredPosition = {tmpl->anchoredPosition.x + tileStep.x * (i % tileColumns),
                                  tmpl->anchoredPosition.y + tileStep.y * (i / tileColumns)};
        ProductElement* tile = copy->GetComponent<ProductElement>();
        if (!tile) continue;
        const ProductPtr& p = ownedItems[at];
        tile->Set(p, p->name, GetProductSnapshotUrl(gender, *p));
        elements.push_back(tile);
    }
}

void Cat4Equipment::ChangeItemPageForward() {
    // Pages count from 0, so with 3 pages index 2 is the last. With no pages the limit is -1 and
    // the call does nothing.
    if (currentItemPage >= nPage - 1) return;
    ++currentItemPage;
    ShowPage(currentItemPage);
}

void Cat4Equipment::ChangeItemPageBackward() {
    if (currentItemPage <= 0) return;
    --currentItemPage;
    ShowPage(currentItemPage);
}

// Reorders the whole ownedItems list, not just the page on view, and then draws from the first
// page, because the old page number means nothing in the new order.
void Cat4Equipment::SortOwned(bool byName, bool descending) {
    // Stable, so equal keys keep their order.
    if (byName)
        std::stable_sort(ownedItems.begin(), ownedItems.end(),
                         [descending](const ProductPtr& a, const ProductPtr& b) {
                             // Names compare by character code, so capitals come before small
                             // letters: "Zed" sorts ahead of "apple".
                             return descending ? a->name > b->name : a->name < b->name;
                         });
    else
        std::stable_sort(ownedItems.begin(), ownedItems.end(),
                         [descending](const ProductPtr& a, const ProductPtr& b) {
                             return descending ? CreatedAt(a) > CreatedAt(b)
                                               : CreatedAt(a) < CreatedAt(b);
                         });
    currentItemPage = 0;
    ShowPage(0);
}

// Passes the opposite of the flag and then flips it, so the flag holds the direction now on view,
// true being newest first. Repeated presses alternate between the two.
void Cat4Equipment::FilterByNew() {
    SortOwned(false, !newDir);
    newDir = !newDir;
    currentGearfilter = 0;
}

// Has a direction flag of its own, so a press here does not turn the direction of the new sort.
void Cat4Equipment::FilterByUnlocks() {
    SortOwned(false, !unlocksDir);
    unlocksDir = !unlocksDir;
    currentGearfilter = 1;
}

void Cat4Equipment::FilterByName() {
    // Here the flag is passed as it is and flipped afterwards, so it holds the direction of the
    // next press: the first press gives A to Z, the second Z to A.
    SortOwned(true, nameDir);
    nameDir = !nameDir;
    currentGearfilter = 2;
}

void Cat4Equipment::SetDetailPage(const APIDef::Product& product) {
    SendNav("equipment_details", std::to_string(product.asset_id) + "_" +
                                     std::to_string(product.type) + "_" + itemsTitle_);
    // Stores a copy, so the product to equip stays the same even after ownedItems is cleared or
    // sorted.
    detailProductOpened = product;
    // The queue is cleared before the load below, so that the new picture is not removed with the
    // old requests.
    WebImage::ClearQueue();
    JumpInside("2");
    if (WebImage* img = productImage.Get())
        img->LoadImage(GetProductSnapshotUrl(Gender(), product));
    SetText(productNameTxt, AsciiUpper(product.name));
    SetText(productDetailsTxt, product.details);
    // An unknown type keeps the button text of the product opened before.
    if (const GearKind* kind = KindOf(product.type)) buttonLabel_ = kind->button;
    SetText(equipBtnLabel, buttonLabel_);
}

void Cat4Equipment::EquipProduct() {
    if (!detailProductOpened) return;
    if (PageManager* pm = PageManager::instance) pm->Wait(true);
    // Stops an equip still in progress, so only one routine at a time refreshes the pages and
    // shows the message.
    StopCoroutine(equipRoutine_);
    equipRoutine_ = StartCoroutine(EquipProductEnum(*detailProductOpened), "EquipProductEnum");
}

// The product is taken by value because the routine outlives the call; a reference could dangle or
// change once it is suspended. It sends the equip request, waits for the outcome, then reloads the
// equipped gear.
Routine Cat4Equipment::EquipProductEnum(APIDef::Product product) {
    Engine& engine = GetEngine();
    APIManager* api = APIManager::instance;
    const auto base = api ? api->CurrentAPI() : std::nullopt;
    const LoginManager::UserInfo* user = User();
    std::string failure;
    HttpResponse response;
    // Without a server address or a user nothing is sent, and the routine goes on through the same
    // failure path as a network error.
    if (!base || !user) {
        failure = "no session";
    } else {
        HttpRequest request;
        request.method = "POST";
        // The path is joined without a slash, so the base address has to end with one.
        request.url = *base + "product/equip";
        request.form = {{"id", std::to_string(product.id)}};
        request.headers = {{"uuid", user->uuid}, {"token", user->token}};
        request.timeoutSeconds = kEquipTimeout;
        auto exchange = HttpExchange(engine.GetPlatform().http, std::move(request));
        // A server that never answers must not hold the wait overlay up.
        double waited = 0;
        // Polls once per frame and adds up the frame times; at 0.1 s a frame it gives up after
        // about 100 frames. The message below spells out 10 s, so it has to change together with
        // kEquipTimeout.
        while (!exchange.Done() && waited < kEquipTimeout) {
            co_await NextFrame();
            waited += engine.GetClock().DeltaTime();
        }
        if (!exchange.Done())
            failure = "no reply within 10 s";
        else if (!exchange.Response().error.empty() || exchange.Response().status == 0)
            failure = exchange.Response().error.empty() ? "no reply" : exchange.Response().error;
        else
            response = exchange.Response();
    }
    // Only transport problems count as a failure here. A reply with an HTTP error status still
    // goes on to be parsed below.
    if (!failure.empty()) {
        Log::Warning("Equipped product error: " + failure);
        if (PageManager* pm = PageManager::instance) pm->Wait(false);
    } else {
        APIDef::ShopResponse reply;
        std::string why;
        // The record starts out empty and is judged only if the body parses. The status tested
        // below is the one inside the body, while the HTTP status appears only in the log line for
        // an unreadable reply.
        if (!TryParseRecord(response.body, reply, &why)) {
            Log::Warning("Equipped product error: unreadable reply (HTTP " +
                         std::to_string(response.status) + "): " + why);
        } else if (reply.status == 200) {
            Log::Info("Equipped product success");
            DiscoveryManager::UpdateDiscoveryItem(DiscoveryManager::kGear, true);
        } else if (reply.status == 400) {
            Log::Warning("Equipped product error 400");
        } else if (reply.status == 401) {
            Log::Warning("Equipped product error 401");
        } else {
            Log::Warning("Equipped product error " + std::to_string(reply.status));
        }
    }

    // Success and failure both continue here: after half a second the equipped gear is loaded
    // again, so the pages show what the server holds rather than what was asked for.
    co_await Wait(kEquipStepWait);
    if (MobileGateway* gateway = MobileGateway::instance) gateway->RefreshEquippedGear();
    RefreshMyProducts(true);
    // A fixed pause that does not wait for the reply to RefreshMyProducts, so the message may
    // appear before the jump to page 4-0.
    co_await Wait(kEquipStepWait);
    if (PageManager* pm = PageManager::instance) {
        pm->ShowCustomPredefinedMessage(
            PageManager::CustomPredefinedMessage::UserInfoUpdateWarning);
        pm->Wait(false);
    }
}

// Opens the avatar page with nothing chosen and the select button off, then lists the avatars when
// they arrive. SelectThisAvatar turns the button on again.
void Cat4Equipment::ChangeAvatarPage() {
    currentSelectedAvatar.reset();
    if (Button* b = selectAvatarBtn.Get()) b->interactable = false;
    WebImage::ClearQueue();
    EmptyCurrentProduct();
    JumpInside("3");
    if (PScrollView* list = avatarList.Get()) {
        list->Clear();
        list->Reset();
    }
    APIManager* api = APIManager::instance;
    if (!api) return;
    Ref<Cat4Equipment> self(this);
    using Avatars = std::vector<AvatarPtr>;
    api->Call<Avatars>(
        "user/avatars", std::nullopt,
        [self](Avatars list) {
            Cat4Equipment* me = self.Get();
            if (!me) return;
            std::erase(list, nullptr);
            // Kept in the same order as the list items, with nulls removed, so a list position can
            // serve as an index in SetFocusAvatar.
            me->avatars = list;
            PScrollView* view = me->avatarList.Get();
            if (!view) return;
            // Cleared again because opening the page twice brings two replies; without this the
            // avatars would be listed twice.
            view->Clear();
            // No avatar on the user: none of them is the one worn.
            const LoginManager::UserInfo* user = User();
            const APIDef::AvatarClass* worn = user ? user->avatar.get() : nullptr;
            for (const AvatarPtr& avatar : list) {
                ScrollviewElementData item;
                item.data["avatar"] = avatar;
                // The address is built from the first equipped product's render base, so it is
                // empty until RefreshMyProducts has brought in at least one product.
                item.data["avatarLink"] =
                    GetRiderImageUrlFroEquipedProducts(avatar->asset_id, me->myProducts);
                item.data["selected"] =
                    std::string(worn && worn->asset_id == avatar->asset_id ? "true" : "false");
                view->AddItem(std::move(item));
            }
            view->ScrollToElement(0, static_cast<int>(list.size()));
        },
        [](const std::string& error, const std::string&) {
            Log::Info("Cat4Equipment: avatars not loaded: " + error);
        });
}

void Cat4Equipment::SelectThisAvatar(const APIDef::AvatarClass& avatar) {
    if (Button* b = selectAvatarBtn.Get()) b->interactable = true;
    currentSelectedAvatar = avatar;
}

void Cat4Equipment::SetFocusAvatar(int position) {
    // The position may come before the avatars have loaded or lie outside the list; the current
    // choice is then kept. The entry can be dereferenced because nulls were removed on arrival.
    if (position < 0 || static_cast<std::size_t>(position) >= avatars.size()) return;
    currentSelectedAvatar = *avatars[static_cast<std::size_t>(position)];
}

// Sends the chosen avatar and changes the local user only once the server has accepted it. A
// failure lowers the overlay and keeps the choice, so the rider can try again.
void Cat4Equipment::EquipSelectedAvatar() {
    if (!currentSelectedAvatar) return;
    APIManager* api = APIManager::instance;
    if (!api) return;
    if (PageManager* pm = PageManager::instance) pm->Wait(true);
    // Copied before the request, because the selection may change or be reset while it runs; the
    // callback must store the avatar that was really sent.
    const APIDef::AvatarClass chosen = *currentSelectedAvatar;
    Ref<Cat4Equipment> self(this);
    // The field errors come as the account forms' record, or as "" beside a success: any shape
    // is taken, as only the error text is logged.
    api->Call<std::shared_ptr<APIDef::RegisterData>, Json>(
        "user/change-avatar", FormFields{{"id", std::to_string(chosen.id)}},
        [self, chosen](std::shared_ptr<APIDef::RegisterData>) {
            Cat4Equipment* me = self.Get();
            if (!me) return;
            me->JumpInside("0");
            // The user gets a new record instead of a change to the old one, so other holders of
            // the old avatar are not altered.
            if (LoginManager::UserInfo* user = User())
                user->avatar = std::make_shared<APIDef::AvatarClass>(chosen);
            // With the choice gone, another press does nothing until an avatar is picked again.
            me->currentSelectedAvatar.reset();
            // The Screen App is pointed at the first equipped product; without one it is left
            // where it is.
            if (!me->myProducts.empty()) {
                const APIDef::Product& first = *me->myProducts.front();
                me->SendNav("equipment_details", std::to_string(first.asset_id) + "_" +
                                                     std::to_string(first.type) + "_" +
                                                     me->itemsTitle_);
            }
            DiscoveryManager::UpdateDiscoveryItem(DiscoveryManager::kGear, true);
            if (PageManager* pm = PageManager::instance) {
                pm->Wait(false);
                pm->ShowCustomPredefinedMessage(
                    PageManager::CustomPredefinedMessage::UserInfoUpdateWarning);
            }
        },
        [](const std::string& error, const Json&) {
            Log::Warning("Avatar not changed: " + error);
            if (PageManager* pm = PageManager::instance) pm->Wait(false);
        });
}

// Lists the scene references the pages need. preloadImage is left out because
// GetAllItemsForPreloading creates it when it is not set.
void Cat4Equipment::DeclareWiring(WiringCheck& check) const {
    for (const auto& img : slotImages) check.Reference("slotImages", img);
    for (const auto& name : slotNames) check.Reference("slotNames", name);
    check.Reference("gearWeightTxt", gearWeightTxt);
    check.Reference("gearWeightUnitTxt", gearWeightUnitTxt);
    check.Reference("itemsTitleTxt", itemsTitleTxt);
    check.Reference("pageLabel", pageLabel);
    check.Reference("backBtn", backBtn);
    check.Reference("forwardBtn", forwardBtn);
    for (const auto& sort : sortButtons) check.Reference("sortButtons", sort);
    check.Reference("tileTemplate", tileTemplate);
    check.Reference("tileParent", tileParent);
    check.Reference("productImage", productImage);
    check.Reference("productNameTxt", productNameTxt);
    check.Reference("productDetailsTxt", productDetailsTxt);
    check.Reference("equipBtnLabel", equipBtnLabel);
    check.Reference("avatarList", avatarList);
    check.Reference("selectAvatarBtn", selectAvatarBtn);
}

}  // namespace nolvi
