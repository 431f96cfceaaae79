#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/ScrollViewElement.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Node.h"

namespace nolvi {

class Text;
class WebImage;

// A tile of an owned product: its picture, its name and, on the one marked tile of the app,
// "CURRENT <kind>".
class ProductElement : public Cloneable<ProductElement, ScrollViewElement> {
public:
    // The marked tile. Held weakly: the items page destroys its tiles on every page shown.
    static inline Ref<ProductElement> selectedProduct;

    std::shared_ptr<APIDef::Product> product;
    Ref<Text> label1;  // the mark text
    Ref<Text> label2;  // the name
    Ref<WebImage> image;
    NodeRef selected;
    // Set once the tile sits in a pooled list: its element data (`elem`) then follows the mark.
    bool _elem = false;

    void Set(std::shared_ptr<APIDef::Product> p, const std::string& name,
             const std::string& pictureUrl);
    void Select();
    void Unselect();
    // Pooled use: "product", "name", "image" and "selected" of the element data.
    void Setup(int placement, const std::vector<ScrollviewElementData>& allData) override;
    void SelectProduct(bool on);
    // Opens the detail of the tile's product.
    void OnClick();
    void RemapReferences(const CloneMap& map) override;

protected:
    // A tap on the tile's button; copies of a template get their listener here, as a copy
    // carries none.
    void Awake() override;
};

}  // namespace nolvi
