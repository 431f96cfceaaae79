#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "home/FeaturedItem.h"
#include "home/HomeFixture.h"
#include "roads_events/EventInfo.h"

namespace nolvi::testing {
namespace {

ScrollviewElementData RowData(const std::string& name, const std::string& code) {
    ScrollviewElementData d;
    d.data["name"] = name;
    d.data["info"] = std::string("Road A");
    d.data["avg"] = std::string("2.5 w/kg");
    if (!code.empty()) d.data["countrycode"] = code;
    return d;
}

// A pooled row sets a flag picture only when the country changes, and a row that hides its flag
// forgets its country, so the next rider's flag is set again.
TEST_F(HomeTest, ARiderRowSetsItsFlagOnlyForANewCountry) {
    OpenRiders();
    auto* tmpl = home().onlineRiderScrollView->Template.Get();
    ASSERT_NE(tmpl, nullptr);
    NodePtr copy = h.app().Instantiate(tmpl->GetNode(), tmpl->GetNode().Parent());
    copy->SetActive(true);
    auto& row = *copy->GetComponent<RiderInfoElement>();
    EXPECT_EQ(row.nameLabel->text, "");
    EXPECT_FALSE(row.flag->GetNode().ActiveSelf());
    EXPECT_EQ(row.countryCode, "-1");
    const std::vector<ScrollviewElementData> data = {RowData("Ana", "fr"), RowData("Ben", "fr"),
                                                     RowData("Cleo", ""), RowData("Dan", "fr"),
                                                     RowData("Eli", "it")};
    row.Setup(0, data);
    EXPECT_EQ(row.nameLabel->text, "Ana");
    EXPECT_EQ(row.infoLabel->text, "Road A");
    EXPECT_EQ(row.avgLabel->text, "2.5 w/kg");
    EXPECT_EQ(row.countryCode, "fr");
    const std::string frFlag = row.flag->sprite;
    EXPECT_FALSE(frFlag.empty());
    row.flag->sprite = "marked";
    row.Setup(1, data);
    EXPECT_EQ(row.flag->sprite, "marked") << "the same country: the picture is left";
    row.Setup(2, data);
    EXPECT_FALSE(row.flag->GetNode().ActiveSelf());
    EXPECT_EQ(row.countryCode, "-1");
    row.Setup(3, data);
    EXPECT_TRUE(row.flag->GetNode().ActiveSelf());
    EXPECT_EQ(row.flag->sprite, frFlag);
    row.Setup(4, data);
    EXPECT_NE(row.flag->sprite, frFlag);
    EXPECT_EQ(row.countryCode, "it");
    row.Setup(9, data);
    EXPECT_EQ(row.nameLabel->text, "Eli") << "a placement past the data changes nothing";
    EXPECT_EQ(row.index, 9);
}

// A feed line joins the short name and the text with one blank and shows the user's flag.
TEST_F(HomeTest, AFeedLineJoinsNameAndTextWithOneBlank) {
    ASSERT_FALSE(FeedLines().empty());
    ActivitySlotItem* latest = home().LatestActivitySlotItem.Get();
    ASSERT_NE(latest, nullptr);
    auto activity = std::make_shared<APIDef::CommunityActivity>();
    activity->uuid = "x";
    activity->text = "rode 20 km";
    activity->user = std::make_shared<APIDef::UserInfo>();
    activity->user->short_name = "ALEX";
    activity->user->country = std::make_shared<APIDef::CountriesData>();
    activity->user->country->code1 = "ch";
    latest->SetupActivity(activity);
    EXPECT_EQ(latest->UserTxt->text, "ALEX rode 20 km");
    EXPECT_EQ(latest->UserCountryFlag->sprite, PageManager::GetFlagSprite("ch").value_or("?"));
    EXPECT_EQ(latest->currentActivity, activity);
    // Each line shows its own flag, not the template's.
    EXPECT_EQ(latest->UserCountryFlag->GetNode().Parent(), &latest->GetNode());
    latest->SetupActivity(nullptr);
    EXPECT_EQ(latest->currentActivity, nullptr);
    EXPECT_EQ(latest->UserTxt->text, "ALEX rode 20 km");
}

// A featured tile built by a scene: a road or event tile shows the road's name and banner and
// opens it; a rider tile shows only its label and ignores taps.
TEST_F(HomeTest, AFeaturedTileShowsItsRoadOrEventAndOpensIt) {
    Node& page = *h.Find(kHome);
    NodePtr tile = page.AddChild("FeaturedTile");
    tile->SetActive(false);
    FeaturedItem item;
    item.gameObject = tile->Weak();
    item.nameLabel = &tile->AddChild("Name")->AddComponent<Text>();
    item.featuredLabel = &tile->AddChild("Featured")->AddComponent<Text>();
    NodePtr picture = tile->AddChild("Image");
    picture->AddComponent<RawImage>();
    item.image = &picture->AddComponent<WebImage>();
    item.featuredRoadInfo = std::make_shared<APIDef::RoadInfo>();
    item.featuredRoadInfo->label = "Harbour Loop";
    item.featuredRoadInfo->uuid = "srv-a";
    item.featuredRoadInfo->banner_url = "https://img.example/harbour.png";
    // A road tile with an event set still opens the road.
    auto event = std::make_shared<EventInfo>();
    event->roadInfo = std::make_shared<APIDef::RoadInfo>();
    event->roadInfo->label = "Night Crit";
    event->roadInfo->banner_url = "https://img.example/crit.png";
    item.featuredEventInfo = event;

    item.type = FeaturedItem::FeatureType::rider;
    item.SetInfo("RIDER OF THE WEEK");
    EXPECT_TRUE(tile->ActiveSelf());
    EXPECT_EQ(item.featuredLabel->text, "RIDER OF THE WEEK");
    EXPECT_EQ(item.nameLabel->text, "");
    item.Onclick();
    h.Advance(0.5);
    EXPECT_EQ(CurrentPage(), "2-0");

    item.type = FeaturedItem::FeatureType::road;
    item.SetInfo("FEATURED ROAD");
    EXPECT_EQ(item.nameLabel->text, "Harbour Loop");
    EXPECT_EQ(item.image->prevUrl, "https://img.example/harbour.png");
    item.Onclick();
    h.Advance(0.5);
    EXPECT_EQ(CurrentPage(), "5-0");

    item.type = FeaturedItem::FeatureType::race;
    item.SetInfo("FEATURED RACE");
    EXPECT_EQ(item.nameLabel->text, "Night Crit");
    EXPECT_EQ(item.image->prevUrl, "https://img.example/crit.png");
}

}  // namespace
}  // namespace nolvi::testing
