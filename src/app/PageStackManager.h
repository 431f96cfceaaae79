#pragma once

#include <vector>

#include "app/MAPage.h"

namespace nolvi {

// The page history: index 0 is the current page, index 1 the one before it, and so on.
class PageStackManager {
public:
    PageStackManager(int maximumStackSize, MAPage* defaultPage);

    std::vector<Ref<MAPage>> pagesStack;
    int maximumPagesStack;
    // The start page: the back target of last resort.
    Ref<MAPage> defaultFixPage;

    MAPage* CurrentPage() const;
    MAPage* PreviousPage() const;

    // Pushes on top; the oldest entry past the capacity is dropped.
    void AddPageToStack(MAPage* page);
    // The page that going back nr steps leads to (the app uses 1); may rewrite the history for
    // a back-page override. Nothing for nr 0 or nr at or past the capacity.
    MAPage* GoBackPage(int nr);
    // Pops until page is on top; a history left empty holds the start page alone.
    void RemovePagesFromStack(MAPage* page);
};

}  // namespace nolvi
