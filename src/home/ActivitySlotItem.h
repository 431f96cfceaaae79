#pragma once

#include <memory>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"

namespace nolvi {

class Image;
class Text;

// One line of the community feed: who did what, with the rider's flag.
class ActivitySlotItem : public Cloneable<ActivitySlotItem, Component> {
public:
    Ref<Text> UserTxt;
    Ref<Image> UserCountryFlag;
    // The activity shown; none until the line is filled.
    std::shared_ptr<APIDef::CommunityActivity> currentActivity;

    virtual void SetupActivity(std::shared_ptr<APIDef::CommunityActivity> activity);
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace nolvi
