#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

// A row of the onboarding checklist: its done or not-done mark, and the action its button runs.
class DiscoveryItem : public Cloneable<DiscoveryItem> {
public:
    // The settings key of the Facebook group page's address, and its default.
    static constexpr const char* kFacebookUrlKey = "FacebookGroupUrl";
    static constexpr const char* kDefaultFacebookUrl =
        "https://www.facebook.com/groups/nolviriders";

    bool completed = false;

    bool Completed() const { return completed; }
    // Shows "LeftImgChecked" exactly when done and "LeftImgUnchecked" exactly when not.
    void Completed(bool value);

    // The first tutorial screen.
    void OpenTutorialPages();
    // The riders' group page in the system browser (an http or https address only).
    void OpenFacebookPage();

    void RemapReferences(const CloneMap& map) override;

private:
    // The two marks, looked up once among the row's children on first use.
    void FindMarks();
    bool marksLooked_ = false;
    NodeRef checked_;
    NodeRef unchecked_;
};

}  // namespace nolvi
