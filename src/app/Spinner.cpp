/*
 * Makes visible copies of a template spinner under a given node and destroys a spinner on request.
 */
#include "app/Spinner.h"

#include "platform/Engine.h"

namespace nolvi {

void Spinner::Destroy() {
    GetEngine().Destroy(&GetNode());
}

Spinner* Spinner::ShowCopy(const Spinner* original, Node& parent) {
    if (!original) return nullptr;
    NodePtr copy = original->GetEngine().Instantiate(original->GetNode(), &parent);
    if (!copy) return nullptr;
    // The template may be hidden, and its copy with it.
    copy->SetActive(true);
    return copy->GetComponent<Spinner>();
}

}  // namespace nolvi
