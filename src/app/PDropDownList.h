#pragma once

#include <string>
#include <vector>

#include "app/PooledScrollRect.h"
#include "platform/ui/Text.h"

namespace nolvi {

class PDropDown;

// One option row of a drop-down's list.
class PDropDownListElement
    : public Cloneable<PDropDownListElement, PooledScrollRectElement<std::string>> {
public:
    Ref<Text> text;
    int index = 0;

    void Setup(int placement, const std::vector<std::string>& allData) override;
    void RemapReferences(const CloneMap& map) override;
};

// The option list of a PDropDown: a tap on a row (its Button) picks that option.
class PDropDownList : public PooledScrollRect<std::string, PDropDownListElement> {
public:
    Ref<PDropDown> dropDown;

    // The options become the caller's list itself; null leaves none.
    void UseOptions(std::shared_ptr<std::vector<std::string>> options) {
        SetData(std::move(options));
    }

protected:
    void RowMade(PDropDownListElement& row) override;
};

}  // namespace nolvi
