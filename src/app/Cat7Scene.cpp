#include "app/Scenes.h"

namespace nolvi {

// The start page while a private event server is set; it has no manager.
const PageTable& Cat7PageTable() {
    static const PageTable table = {
        {.category = "7", .id = "0", .title = "Private events"},
    };
    return table;
}

void BuildCat7Scene(CategoryScene& scene) {
    scene.AddPages(Cat7PageTable());
}

}  // namespace nolvi
