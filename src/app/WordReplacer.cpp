/*
 * Replaces each occurrence of a string in a label when the component is enabled and its condition
 * holds.
 */
#include "app/WordReplacer.h"

#include "platform/Node.h"
#include "platform/ui/Text.h"

namespace nolvi {

void WordReplacer::OnEnable() {
    if (!_replaceWords || !_replaceWords() || _stringToReplace.empty()) return;
    Text* text = GetNode().GetComponent<Text>();
    if (!text) return;
    std::string& s = text->text;
    // The search resumes behind the inserted text; otherwise replacing "a" with "aa" would never
    // end.
    for (std::size_t at = s.find(_stringToReplace); at != std::string::npos;
         at = s.find(_stringToReplace, at + _stringToReplaceWith.size())) {
        s.replace(at, _stringToReplace.size(), _stringToReplaceWith);
    }
}

}  // namespace nolvi
