/*
 * Switches a button off on a click and back on through a named timer. Start adds Debounce to the
 * button's click event, Debounce schedules Restore, and OnDisable cancels the timer and runs
 * Restore itself.
 */
#include "app/ButtonDisable.h"

#include "app/PageManager.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "ride/CatXRiding.h"

namespace nolvi {

namespace {
constexpr const char* kTimer = "ButtonDisable";
}

void ButtonDisable::Start() {
    btn = GetNode().GetComponent<Button>();
    if (Button* b = btn.Get())
        b->onClick.Add([self = Ref<ButtonDisable>(this)] {
            if (ButtonDisable* me = self.Get()) me->Debounce();
        });
}

void ButtonDisable::Debounce() {
    Button* b = btn.Get();
    if (!b || !b->interactable) return;
    b->interactable = false;
    Invoke(kTimer, disableTimer, [this] { Restore(); });
}

void ButtonDisable::Restore() {
    Button* b = btn.Get();
    if (!b) return;
    bool canTurn = false;
    if (isTurnAroundButton)
        if (PageManager* pm = PageManager::instance)
            if (CatXRiding* riding = pm->CatXRiding.Get()) canTurn = riding->CanTurnAround();
    // An ordinary button comes back on here. A turn-around button stays off when no riding object
    // is found, as canTurn is then still false.
    b->interactable = !isTurnAroundButton || canTurn;
}

void ButtonDisable::OnDisable() {
    // Hidden mid-debounce: the timer would never run, so the button must not stay off.
    CancelInvoke(kTimer);
    Restore();
}

}  // namespace nolvi
