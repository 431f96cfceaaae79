// Pictures of the four equipment pages with the simulator's gear, avatars and pictures,
// painted by the Qt renderer.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include "app/App.h"
#include "app/PageManager.h"
#include "e2e/E2eHarness.h"
#include "home/Cat4Equipment.h"
#include "home/ProductElement.h"
#include "link/ScreenManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "qtsupport/LookFaults.h"

namespace nolvi::e2e {
namespace {

// Takes one logged-in session through pages 4-0, 4-1, 4-2 and 4-3 in that order and keeps a
// picture of each. At each stop the test waits until the page is at rest and the pictures it needs
// have a texture, runs on briefly, takes the snapshot and reports layout faults. The stops build
// on each other: tapping the Helmet slot opens the list of twelve tiles, and the first of those
// tiles opens the page after it. The helpers reach the app through global instances, so they need
// a running harness.
Cat4Equipment& Equipment() {
    return *PageManager::instance->cat4Equipment.Get();
}
Node* Find(const std::string& path) {
    return App::Current()->Root().Find(path);
}

// The picture, kept under the build folder; it must differ from a blank page where the
// pictures sit.
QImage Keep(const std::filesystem::path& picture) {
    const std::filesystem::path dir = NOLVI_EQUIPMENT_SNAPSHOT_DIR;
    std::filesystem::create_directories(dir);
    // Without overwrite_existing, copy_file reports an error when a picture from an earlier run is
    // already there.
    std::filesystem::copy_file(picture, dir / picture.filename(),
                               std::filesystem::copy_options::overwrite_existing);
    return QImage(QString::fromStdString(picture.string()));
}

// The picture under a node's middle is drawn, not the page's backdrop.
bool Drawn(const QImage& image, const std::string& path) {
    Node* node = Find(path);
    if (!node) return false;
    const Rect r = node->WorldRect();
    // Compares two exact pixels of the same node: its middle and a point 4 in from the left and 4
    // up from the bottom. For a node at 100,200 sized 80 by 60 these are 140,230 and 104,256.
    const QColor c = image.pixelColor(int(r.x + r.w / 2), int(r.y + r.h / 2));
    const QColor back = image.pixelColor(int(r.x + 4), int(r.y + r.h - 4));
    return c != back;
}

void ExpectFits(const std::string& path) {
    Node* node = Find(path);
    ASSERT_NE(node, nullptr) << path;
    for (const std::string& fault : testing::LookFaultsUnder(*node)) ADD_FAILURE() << fault;
}

// A missing node, component or texture counts as not ready yet, so this can be polled while a page
// is still being filled.
bool PicturesIn(const std::vector<Node*>& images) {
    for (Node* n : images) {
        auto* raw = n ? n->GetComponent<RawImage>() : nullptr;
        if (!raw || !raw->texture) return false;
    }
    return true;
}

// The demo rider logged in, with the Screen App paired (the pairing leads to the dashboard).
void LogInAndPair(E2eHarness& h) {
    h.LogIn();
    ASSERT_TRUE(
        h.RunUntil([] { return ScreenManager::instance->connectedScreenApp != nullptr; }, 15));
    // Jumping to another page before the dashboard has settled could let the pairing's own page
    // change replace it.
    ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    h.RunFor(0.5);
}

TEST(EquipmentSnapshotE2eTest, TheFourPagesWithTheSimulatorsGear) {
    E2eHarness h;
    ASSERT_NO_FATAL_FAILURE(LogInAndPair(h));

    PageManager::instance->JumpToPage("4", "0");
    const std::string gear = "MobileAPP/Pages/4-0/Slots/";
    ASSERT_TRUE(h.RunUntil([&] {
        return AtRest("4-0") &&
               PicturesIn({Find(gear + "Bike/Picture/Image"), Find(gear + "Helmet/Picture/Image"),
                           Find(gear + "Kit/Picture/Image")});
    })) << PageKey();
    h.RunFor(0.3);
    QImage image = Keep(h.Snapshot("equipment-4-0"));
    EXPECT_TRUE(Drawn(image, gear + "Helmet/Picture/Image"));
    ExpectFits("MobileAPP/Pages/4-0");

    ASSERT_TRUE(Tap(Find(gear + "Helmet")));
    ASSERT_TRUE(h.RunUntil(
        [] {
            // The size is checked first and the nodes are collected afresh on each poll, as the
            // tiles may not exist yet on earlier ones.
            if (!AtRest("4-1") || Equipment().elements.size() != 12) return false;
            std::vector<Node*> pictures;
            for (const auto& tile : Equipment().elements)
                pictures.push_back(tile.Get()->GetNode().Find("Picture/Image"));
            return PicturesIn(pictures);
        },
        20))
        << PageKey();
    h.RunFor(0.3);
    image = Keep(h.Snapshot("equipment-4-1"));
    ExpectFits("MobileAPP/Pages/4-1");

    ASSERT_TRUE(Tap(&Equipment().elements.front().Get()->GetNode()));
    ASSERT_TRUE(h.RunUntil([] {
        return AtRest("4-2") && PicturesIn({Find("MobileAPP/Pages/4-2/Picture/Image")});
    })) << PageKey();
    h.RunFor(0.3);
    image = Keep(h.Snapshot("equipment-4-2"));
    EXPECT_TRUE(Drawn(image, "MobileAPP/Pages/4-2/Picture/Image"));
    ExpectFits("MobileAPP/Pages/4-2");

    Equipment().ChangeAvatarPage();
    ASSERT_TRUE(h.RunUntil([] {
        Node* content = Find("MobileAPP/Pages/4-3/Avatars/Content");
        // The order matters: the front child is only read once the content exists and has
        // children.
        return AtRest("4-3") && content && !content->Children().empty() &&
               PicturesIn({content->Children().front()->Find("Card/Render/Image")});
    })) << PageKey();
    Tap(Find("MobileAPP/Pages/4-3/Avatars/Content")->Children().front().get());
    h.RunFor(0.3);
    image = Keep(h.Snapshot("equipment-4-3"));
    ExpectFits("MobileAPP/Pages/4-3");
}

}  // namespace
}  // namespace nolvi::e2e
