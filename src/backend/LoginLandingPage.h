#pragma once

#include <memory>
#include <string>

#include "platform/Component.h"

namespace nolvi {

class Image;
class Text;

// One page of the login carousel, as the layout describes it.
struct LoginLandingPageData {
    std::string Title;       // each blank becomes a line break
    int TitleFontSize = -1;  // -1 keeps the template's size
    std::string Header;
    std::string Paragraph;
    std::string TinyText;
    std::string BackgroundImage;  // sprite name
    std::string ParahraphImage;   // sprite name; empty: none
};

// The view of one landing page; copies of a template are filled from the records.
class LoginLandingPageUITemplate : public Cloneable<LoginLandingPageUITemplate> {
public:
    Ref<Text> _title;
    Ref<Text> _header;
    Ref<Text> _paragraph;
    Ref<Text> _tinyText;
    Ref<Image> _backgroundImage;
    Ref<Image> _paragraphImage;

    void Initialize(const LoginLandingPageData& pageData);

    void RemapReferences(const CloneMap& map) override;
};

}  // namespace nolvi
