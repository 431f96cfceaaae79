/*
 * Builds a row of dots by copying marker and colours them. SetPageNum is the one builder and
 * discards the old dots first; the focus methods only recolour what it built, all through Colour,
 * which ignores an index outside the row.
 */
#include "app/SnapPageDots.h"

#include "platform/Engine.h"

namespace nolvi {

void SnapPageDots::Start() {
    // A page may set its dots before the first frame it is shown in; those stay.
    if (!dots.empty()) return;
    Reset();
    if (setPageOnInit) SetPageNum(nPAge);
}

void SnapPageDots::DestroyDots() {
    for (const auto& dot : dots)
        if (Image* image = dot.Get()) GetEngine().Destroy(&image->GetNode());
    dots.clear();
}

void SnapPageDots::Reset() {
    DestroyDots();
    if (setPageOnInit) SetPageNum(nPAge);
}

void SnapPageDots::SetPageNum(int n) {
    DestroyDots();
    Image* templ = marker.Get();
    if (!templ) return;
    for (int i = 0; i < n; ++i) {
        NodePtr copy = GetEngine().Instantiate(templ->GetNode(), &GetNode());
        if (Image* image = copy ? copy->GetComponent<Image>() : nullptr) dots.emplace_back(image);
    }
    // Hidden only after copying. On a later call the copies come from a hidden marker, hence the
    // loop that activates each one.
    templ->GetNode().SetActive(false);
    for (const auto& dot : dots) {
        if (Image* image = dot.Get()) {
            image->GetNode().SetActive(true);
            image->color = defaultColor;
        }
    }
    SetDotFocus(0);
}

// An n outside the row leaves no dot focused.
void SnapPageDots::FocusToPage(int n) {
    for (int i = 0; i < static_cast<int>(dots.size()); ++i)
        Colour(i, i == n ? focusColor : defaultColor);
}

void SnapPageDots::SetDotFocus(int n) {
    Colour(n, focusColor);
}

void SnapPageDots::SetDotUnFocus(int n) {
    Colour(n, defaultColor);
}

void SnapPageDots::Colour(int n, Color c) {
    if (n < 0 || n >= static_cast<int>(dots.size())) return;
    if (Image* image = dots[static_cast<std::size_t>(n)].Get()) image->color = c;
}

}  // namespace nolvi
