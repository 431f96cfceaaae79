/*
 * Fills one feed row from an activity record: the user's short name and the activity's text go in
 * one label, and the flag is hidden when no sprite is found for the country.
 */
#include "home/ActivitySlotItem.h"

#include "app/PageManager.h"
#include "backend/records/AccountRecords.h"
#include "platform/ui/Image.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"

namespace nolvi {

void ActivitySlotItem::SetupActivity(std::shared_ptr<APIDef::CommunityActivity> activity) {
    currentActivity = activity;
    // A null activity is stored, but the text and flag keep what they showed before.
    if (!activity) return;
    const auto& user = activity->user;
    if (Text* t = UserTxt.Get()) t->text = (user ? user->short_name : "") + " " + activity->text;
    if (Image* f = UserCountryFlag.Get()) {
        const auto sprite =
            user && user->country ? PageManager::GetFlagSprite(user->country->code1) : std::nullopt;
        f->sprite = sprite.value_or("");
        f->GetNode().SetActive(sprite.has_value());
    }
}

void ActivitySlotItem::RemapReferences(const CloneMap& map) {
    RemapComponent(UserTxt, map);
    RemapComponent(UserCountryFlag, map);
}

}  // namespace nolvi
