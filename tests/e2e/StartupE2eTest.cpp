// The app starts on the Qt platform, takes its server list from the simulator over real HTTP
// and paints its first frame.
#include <gtest/gtest.h>

#include <QImage>

#include "backend/APIManager.h"
#include "e2e/E2eHarness.h"

namespace nolvi::e2e {
namespace {

TEST(StartupE2eTest, FetchesTheServerListAndRendersTheFirstFrame) {
    E2eHarness h;
    ASSERT_NE(APIManager::instance, nullptr);
    // The list is fetched by reads of it, as the pages do.
    ASSERT_TRUE(h.RunUntil([] { return APIManager::instance->Servers() != nullptr; }));
    EXPECT_EQ(APIManager::instance->CurrentAPI(), h.Sim().baseUrl().toStdString());
    EXPECT_EQ(h.Sim().requests("servers.json").size(), 1);

    h.RunFor(0.1);
    const QImage shot(QString::fromStdString(h.Snapshot("first-frame").string()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1080, 1920));
}

}  // namespace
}  // namespace nolvi::e2e
