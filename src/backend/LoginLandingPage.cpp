/*
 * Fills one landing page's texts and sprites from a record, and re-points the page's references
 * when it is cloned. Each reference is tested before use, so a template lacking one part still
 * shows the others.
 */
#include "backend/LoginLandingPage.h"

#include <algorithm>

#include "platform/ui/Image.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"

namespace nolvi {

void LoginLandingPageUITemplate::Initialize(const LoginLandingPageData& pageData) {
    if (Text* title = _title.Get()) {
        std::string text = pageData.Title;
        // Done on a copy, as the record is const: "Ride with us" becomes three lines, and two
        // blanks in a row leave an empty line between words.
        std::replace(text.begin(), text.end(), ' ', '\n');
        title->text = text;
        if (pageData.TitleFontSize != -1)
            title->fontSize = static_cast<float>(pageData.TitleFontSize);
    }
    if (Text* header = _header.Get()) header->text = pageData.Header;
    if (Text* paragraph = _paragraph.Get()) paragraph->text = pageData.Paragraph;
    if (Text* tiny = _tinyText.Get()) tiny->text = pageData.TinyText;
    if (Image* background = _backgroundImage.Get()) background->sprite = pageData.BackgroundImage;
    if (Image* picture = _paragraphImage.Get()) {
        picture->sprite = pageData.ParahraphImage;
        // Set both ways, so a view filled a second time shows its picture again after a record
        // without one.
        picture->GetNode().SetActive(!pageData.ParahraphImage.empty());
    }
}

void LoginLandingPageUITemplate::RemapReferences(const CloneMap& map) {
    RemapComponent(_title, map);
    RemapComponent(_header, map);
    RemapComponent(_paragraph, map);
    RemapComponent(_tinyText, map);
    RemapComponent(_backgroundImage, map);
    RemapComponent(_paragraphImage, map);
}

}  // namespace nolvi
