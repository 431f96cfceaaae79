#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"

namespace nolvi {

// The page-indicator dots under a paged carousel: copies of a marker, one per page, the
// current page's in the focus colour.
class SnapPageDots : public Component {
public:
    bool setPageOnInit = false;
    int nPAge = 0;
    Color focusColor = Color::White();
    Color defaultColor = Color::Rgb(255, 255, 255, 0.35f);
    std::vector<Ref<Image>> dots;
    Ref<Image> marker;  // the dot template

    void Reset();
    void SetPageNum(int n);
    void FocusToPage(int n);
    void SetDotFocus(int n);
    void SetDotUnFocus(int n);

protected:
    // The page sets the fields after adding the component, so the dots are built at Start.
    void Start() override;

private:
    void DestroyDots();
    void Colour(int n, Color c);
};

}  // namespace nolvi
