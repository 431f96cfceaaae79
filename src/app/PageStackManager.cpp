/*
 * Keeps the page history with the current page at the front, so a push inserts at index 0 and
 * older pages sit at higher indices. GoBackPage names the page to return to without popping
 * anything; RemovePagesFromStack does the popping.
 */
#include "app/PageStackManager.h"

#include <utility>

namespace nolvi {

PageStackManager::PageStackManager(int maximumStackSize, MAPage* defaultPage)
    : maximumPagesStack(maximumStackSize), defaultFixPage(defaultPage) {}

MAPage* PageStackManager::CurrentPage() const {
    return pagesStack.empty() ? nullptr : pagesStack[0].Get();
}

MAPage* PageStackManager::PreviousPage() const {
    return pagesStack.size() < 2 ? nullptr : pagesStack[1].Get();
}

void PageStackManager::AddPageToStack(MAPage* page) {
    pagesStack.insert(pagesStack.begin(), Ref<MAPage>(page));
    if (static_cast<int>(pagesStack.size()) > maximumPagesStack)
        pagesStack.erase(pagesStack.begin() + maximumPagesStack);
}

MAPage* PageStackManager::GoBackPage(int nr) {
    if (nr <= 0 || nr >= maximumPagesStack) return nullptr;
    MAPage* current = CurrentPage();
    if (current && current->backPageOverride) {
        MAPage* target = current->backPageOverride.Get();
        if (pagesStack.size() > 1) {
            pagesStack[1] = target;
        } else {
            // Keep the current page on top with the override under it.
            AddPageToStack(target);
            // One page was on the stack, and 1 <= nr < maximumPagesStack means a capacity of at
            // least 2, so the push dropped nothing.
            std::swap(pagesStack[0], pagesStack[1]);
        }
        return pagesStack[1].Get();
    }
    const auto n = static_cast<std::size_t>(nr);
    if (n >= pagesStack.size()) return defaultFixPage.Get();
    if (!current || current->backRule.kind != BackRule::Kind::SkipOwnCategory)
        return pagesStack[n].Get();
    // With categories 5, 5, 2 from the top and nr 1, index 1 is skipped and index 2 returned.
    for (std::size_t i = n; i < pagesStack.size(); ++i)
        if (MAPage* p = pagesStack[i].Get(); p && p->category != current->category) return p;
    return defaultFixPage.Get();
}

// A page that is not in the history empties it completely, leaving just the start page.
void PageStackManager::RemovePagesFromStack(MAPage* page) {
    while (!pagesStack.empty() && pagesStack[0].Get() != page) pagesStack.erase(pagesStack.begin());
    if (pagesStack.empty()) pagesStack.emplace_back(defaultFixPage.Get());
}

}  // namespace nolvi
