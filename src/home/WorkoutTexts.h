#pragma once

#include <cstdio>
#include <string>

#include "platform/Node.h"
#include "platform/ui/Text.h"

// The figure texts a workout shows on its detail page, its featured tile and its list row.
namespace nolvi::workout_texts {

// v with a fixed number of decimals ("f0", "f2").
inline std::string Fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

inline void SetText(const Ref<Text>& t, const std::string& text) {
    if (Text* label = t.Get()) label->text = text;
}

// The chip around a value (the text's parent) shows only for a value.
inline void ShowGroup(const Ref<Text>& t, bool shown) {
    if (Text* label = t.Get())
        if (Node* group = label->GetNode().Parent()) group->SetActive(shown);
}

}  // namespace nolvi::workout_texts
