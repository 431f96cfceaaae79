#pragma once

#include <string>

#include "app/PageTable.h"
#include "app/Wiring.h"
#include "platform/Component.h"
#include "platform/Event.h"

namespace nolvi {

class CanvasGroup;
class PageManager;

// The base of every page: a full-screen panel under the page manager's pages parent, addressed
// by its category and id. Its values are set on the page in the scene.
class MAPage : public Component, public Wired {
public:
    Ref<PageManager> pageManager;
    std::string category;
    std::string ID;
    // When set on the current page, the back button leads here whatever the history holds.
    Ref<MAPage> backPageOverride;
    Event<> OnPageEnableEvent;
    Event<> OnPageDisableEvent;
    bool useBackButton = false;
    bool hideMenuButton = false;
    // From the page's table entry.
    BackRule backRule;
    // The page's input-blocking group; found on the page or added to it on first use when unset.
    Ref<CanvasGroup> blockGroup;

    // The register key: category, "-", id.
    std::string Key() const { return category + "-" + ID; }

    // While blocked nothing on the page takes touches.
    void BlockScreen(bool block);

    void DeclareWiring(WiringCheck& check) const override {
        check.Reference("pageManager", pageManager);
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    CanvasGroup& Group();
};

}  // namespace nolvi
