#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MenuButton.h"
#include "app/PageManagerUnits.h"
#include "app/SidePanel.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "roads/OrvaneRoadsFixture.h"
#include "support/TestClipboard.h"
#include "support/TestPickers.h"

namespace nolvi::testing {
namespace {

using Names = std::vector<std::string>;
const std::string kLighthouse = "LIGHTHOUSE CLIMB";
const std::string kSalt = "SALT FLATS SPRINT";
const std::string kRidge = "PAT'S RIDGE";

// After a load the library shows newest first; each sort key starts the other way round from
// its last use, and rows with equal keys keep their order.
TEST_F(OrvaneRoadsTest, LibraryLoadsNewestFirstAndEachSortFlipsItsDirection) {
    library.push_back(nullptr);  // a hole in the list is no row
    OpenLibrary();
    EXPECT_EQ(Count("roads/orvane"), 1);
    EXPECT_EQ(Last("roads/orvane")->Query("processed"), "1");
    EXPECT_EQ(CurrentPage(), "8-0");
    EXPECT_FALSE(Waiting());
    EXPECT_FALSE(h.IsShown(std::string(kLibrary) + "LibraryContainer/DefaultMessage"));
    EXPECT_EQ(Rows(), (Names{kSalt, kRidge, kLighthouse}));
    // Each row shows its road's figures.
    Node* first = orvane().eventsScroll->GetNode().GetComponent<KeptRowsList>()->RowFor(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Find("distance")->GetComponent<Text>()->text, "5.6 km");
    EXPECT_EQ(first->Find("elev")->GetComponent<Text>()->text, "20 m");
    EXPECT_EQ(first->Find("grade")->GetComponent<Text>()->text, "3% Avg");

    struct Step {
        const char* button;
        Names shown;
        int filter;
    };
    const std::vector<Step> steps = {
        {"CreatedButton", {kLighthouse, kRidge, kSalt}, 0},  // oldest first
        {"CreatedButton", {kSalt, kRidge, kLighthouse}, 0},
        // Salt Flats and Pat's Ridge are as long: they keep the order they had.
        {"LengthButton", {kLighthouse, kSalt, kRidge}, 1},
        {"LengthButton", {kSalt, kRidge, kLighthouse}, 1},
        {"ElevationButton", {kRidge, kLighthouse, kSalt}, 2},
        {"ElevationButton", {kSalt, kLighthouse, kRidge}, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button);
        Tap(std::string(kLibrary) + "LibraryContainer/" + s.button);
        EXPECT_EQ(Rows(), s.shown);
        EXPECT_EQ(orvane().currentFilter, s.filter);
    }

    // A new load starts every key over, on the created sort: length shows the longest first
    // again.
    Tap(std::string(kLibrary) + "UploadButton");
    Tap(std::string(kLibrary) + "LibraryButton");
    EXPECT_EQ(Count("roads/orvane"), 2);
    EXPECT_TRUE(orvane().filterButtons[0]->IsSelected());
    EXPECT_EQ(Rows(), (Names{kSalt, kRidge, kLighthouse}));
    Tap(std::string(kLibrary) + "LibraryContainer/LengthButton");
    EXPECT_EQ(Rows(), (Names{kLighthouse, kSalt, kRidge}));
}

// Every control of the three pages lies on the screen, under the top bar, with its caption;
// each page goes back.
TEST_F(OrvaneRoadsTest, ThePagesKeepTheirControlsOnScreen) {
    const auto onScreen = [&](const std::string& page) {
        SCOPED_TRACE(page);
        int controls = 0;
        for (Button* b :
             h.Find("MobileAPP/Pages/" + page)->GetComponentsInChildren<Button>(false)) {
            const Rect r = b->GetNode().WorldRect();
            EXPECT_GE(r.x, 0) << b->GetNode().Path();
            EXPECT_LE(r.x + r.w, 1080) << b->GetNode().Path();
            EXPECT_GE(r.y, 160) << b->GetNode().Path();
            EXPECT_LE(r.y + r.h, 1920) << b->GetNode().Path();
            ++controls;
        }
        EXPECT_GE(controls, 2);
        auto back = PageManager::instance->sidePanel->backButton.lock();
        EXPECT_TRUE(back && back->ActiveInHierarchy()) << "no way back";
    };
    OpenLibrary();
    onScreen("8-0");
    Tap(std::string(kLibrary) + "UploadButton");
    onScreen("8-0");
    Tap(std::string(kLibrary) + "LibraryButton");
    OpenRow(kLighthouse);
    onScreen("8-2");
    Tap(std::string(kOrvaneDetail) + "EditTabButton");
    onScreen("8-2");
    Tap(std::string(kOrvaneDetail) + "EditTab/EditButton");
    h.Advance(1.0);
    onScreen("8-1");
    for (const auto& [caption, text] :
         std::vector<std::pair<std::string, std::string>>{{"NameCaption", "NAME"},
                                                          {"BannerCaption", "BANNER LINK"},
                                                          {"DescriptionCaption", "DESCRIPTION"},
                                                          {"CountryCaption", "COUNTRY"}})
        EXPECT_EQ(h.TextOf(std::string(kEdit) + caption), text);
    // The description keeps its lines.
    Type(std::string(kEdit) + "OR_description", "Up the cliff.\nDown the quay.");
    Tap(std::string(kEdit) + "SaveButton");
    EXPECT_EQ(Last("roads/orvane/901")->Form("description"), "Up the cliff.\nDown the quay.");
}

// A sort pressed while the first list is still on its way does nothing, and leaves its key's
// direction as it was.
TEST_F(OrvaneRoadsTest, SortBeforeTheFirstLoadDoesNothing) {
    libraryDelay = 3.0;
    OpenLibrary();
    EXPECT_TRUE(Waiting());
    orvane().SortLibraryByLength();
    h.Advance(0.1);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(orvane().currentFilter, 0);
    h.Advance(2.0);
    EXPECT_FALSE(Waiting());
    orvane().SortLibraryByLength();
    h.Advance(0.1);
    EXPECT_EQ(Rows(), (Names{kLighthouse, kSalt, kRidge}));
}

// An empty library and a failed load both show the empty-library note and end the wait.
TEST_F(OrvaneRoadsTest, EmptyOrFailedLibraryShowsTheNote) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "empty");
        library = json::array();
        libraryFails = fails;
        h.ClearLogs();
        OpenLibrary();
        EXPECT_TRUE(Rows().empty());
        EXPECT_TRUE(h.IsShown(std::string(kLibrary) + "LibraryContainer/DefaultMessage"));
        EXPECT_FALSE(Waiting());
        EXPECT_EQ(h.Logged("Error receiving the Orvane Roads!"), fails);
        PageManager::instance->JumpToPage("2", "0");
        h.Advance(1.0);
    }
}

// The upload section shows the address the server gives for new roads.
TEST_F(OrvaneRoadsTest, UploadSectionShowsTheSubmitAddress) {
    OpenLibrary();
    Type(std::string(kLibrary) + "UploadContainer/Import/importORInputField", "left over");
    Tap(std::string(kLibrary) + "UploadButton");
    EXPECT_TRUE(h.IsShown(std::string(kLibrary) + "UploadContainer"));
    EXPECT_FALSE(h.IsShown(std::string(kLibrary) + "LibraryContainer"));
    EXPECT_EQ(h.TextOf(std::string(kLibrary) + "UploadContainer/Submit/Address"),
              "roads@nolvi.test");
    EXPECT_EQ(Input(std::string(kLibrary) + "UploadContainer/Import/importORInputField"), "");
}

// A tapped row opens the road's detail page: its figures, the Screen App told, its node file
// asked through the roads page's loader; the edit tab only for the rider's own roads.
TEST_F(OrvaneRoadsTest, DetailShowsTheRoadAndOffersEditOnlyToItsOwner) {
    ConnectScreenApp();
    OpenLibrary();
    EXPECT_EQ(gateway().latestNavCommand, "orvane_roads_generate");
    OpenRow(kLighthouse);
    EXPECT_EQ(CurrentPage(), "8-2");
    const std::string d = kOrvaneDetail;
    EXPECT_EQ(h.TextOf(d + "Banner/Shade/Name"), kLighthouse);
    EXPECT_EQ(h.TextOf(d + "Figures/Length/Value"), "12.4 km");
    EXPECT_EQ(h.TextOf(d + "Figures/Elevation/Value"), "310 m");
    EXPECT_EQ(h.TextOf(d + "Figures/Grade/Value"), "3% AVG");
    EXPECT_EQ(h.TextOf(d + "DetailTab/Description"), "Lighthouse Climb along the coast.");
    EXPECT_TRUE(h.IsShown(d + "Banner/Shade/Flag"));
    EXPECT_EQ(h.Find(d + "Banner/Shade/Flag")->GetComponent<Image>()->sprite,
              PageManager::GetFlagSprite("fr").value_or("?"));
    // The road as the scheduling and the quick ride take it: its owner as the organiser.
    EXPECT_EQ(orvane().currentOR->organizer_uuid, kUuid);
    EXPECT_EQ(orvane().currentOR->id, 901);
    EXPECT_EQ(orvane().currentOR->name, "orvane-901");
    EXPECT_EQ(orvane().currentOR->description, "Lighthouse Climb along the coast.");
    EXPECT_TRUE(h.IsShown(d + "DetailTab"));
    EXPECT_FALSE(h.IsShown(d + "EditTab"));
    EXPECT_EQ(gateway().latestNavCommand, "orvane_road_details");
    EXPECT_NE(gateway().latestNavPacket.value_or("").find("orvane-901"), std::string::npos);
    EXPECT_TRUE(h.Logged(std::string("road/get-nodes?name=orvane-901&type=ride&direction=normal")));
    EXPECT_EQ(Count("road/get-nodes"), 1);
    EXPECT_TRUE(h.IsShown(d + "EditTabButton"));
    // The edit form already holds the road's values.
    EXPECT_EQ(Input(std::string(kEdit) + "OR_name"), "Lighthouse Climb");
    EXPECT_EQ(h.TextOf(std::string(kEdit) + "Country/Name"), "France");
    EXPECT_EQ(orvane().selectedCountryNr, 1);

    struct Case {
        const char* owner;
        bool editable;
    };
    // An imported road names its owner; one without an owner has none to edit it.
    for (const Case& c : {Case{kPat, false}, Case{"", false}, Case{kUuid, true}}) {
        SCOPED_TRACE(c.owner);
        library[2]["user_uuid"] = c.owner;
        PageManager::instance->GoBack();
        h.Advance(1.0);
        Tap(std::string(kLibrary) + "UploadButton");
        Tap(std::string(kLibrary) + "LibraryButton");
        OpenRow(kRidge);
        EXPECT_EQ(h.TextOf(d + "Banner/Shade/Name"), kRidge);
        EXPECT_EQ(h.IsShown(d + "EditTabButton"), c.editable);
        EXPECT_TRUE(h.IsShown(d + "DetailTab"));
        EXPECT_EQ(orvane().currentOR->organizer_uuid, c.owner);
        // Another road opens on its detail tab, whichever tab the last one was left on.
        EXPECT_TRUE(orvane().detailButtons[0]->IsSelected());
        if (c.editable) Tap(d + "EditTabButton");
    }
}

// The edit tab's button opens the form filled from a fresh list; saving posts the four fields
// in order and goes back to the road, shown with its new texts.
TEST_F(OrvaneRoadsTest, EditPostsTheFormAndShowsTheRoadAgain) {
    OpenLibrary();
    OpenRow(kLighthouse);
    library[0]["description"] = "Fresh from the server.";
    Tap(std::string(kOrvaneDetail) + "EditTabButton");
    EXPECT_TRUE(h.IsShown(std::string(kOrvaneDetail) + "EditTab"));
    EXPECT_FALSE(h.IsShown(std::string(kOrvaneDetail) + "DetailTab"));
    libraryDelay = 2.0;
    Tap(std::string(kOrvaneDetail) + "EditTab/EditButton");
    h.Advance(1.0);
    EXPECT_EQ(CurrentPage(), "8-1");
    EXPECT_TRUE(Waiting()) << "while the road is fetched again";
    h.Advance(1.5);
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(Input(std::string(kEdit) + "OR_description"), "Fresh from the server.");

    Type(std::string(kEdit) + "OR_name", "Lighthouse Hill");
    Type(std::string(kEdit) + "OR_description", "Up to the light & back");
    Tap(std::string(kEdit) + "SaveButton");
    const RecordedRequest* post = Last("roads/orvane/901");
    ASSERT_NE(post, nullptr);
    const FormFields expected = {{"label", "Lighthouse Hill"},
                                 {"banner_link", "https://img.nolvi.test/orvane-901.png"},
                                 {"description", "Up to the light & back"},
                                 {"country_id", "4"}};
    EXPECT_EQ(post->request.form, expected);
    EXPECT_FALSE(Waiting());
    h.Advance(1.0);
    EXPECT_EQ(CurrentPage(), "8-2");
    EXPECT_EQ(orvane().currentM->description, "Up to the light & back");
    EXPECT_EQ(orvane().currentOR->label, "Lighthouse Hill");
    EXPECT_EQ(h.TextOf(std::string(kOrvaneDetail) + "Banner/Shade/Name"), "LIGHTHOUSE HILL");
    EXPECT_EQ(h.TextOf(std::string(kOrvaneDetail) + "DetailTab/Description"),
              "Up to the light & back");
}

// The country sent: the one picked, the road's own without a pick or after cancelling, and
// the road's own when the list no longer has the picked position.
TEST_F(OrvaneRoadsTest, EditSendsThePickedCountryOrTheRoadsOwn) {
    struct Case {
        const char* name;
        bool pick;
        bool ok;
        int index;
        int countriesLeft;  // the list fetched again before saving; 0: kept
        const char* sent;
        const char* shown;
    };
    // A road whose country the list does not offer: the picker opens on none.
    {
        OpenLibrary();
        orvane().CreateCurrentOrvaneRoad(nullptr);  // no road: the form stays as it was
        auto road = std::make_shared<APIDef::OrvaneRoadInfo>();
        road->country = std::make_shared<APIDef::CountriesData>();
        road->country->id = 99;
        orvane().CreateCurrentOrvaneRoad(road);
        h.Advance(1.0);
        Tap(std::string(kEdit) + "Country/CountryButton");
        EXPECT_EQ(h.platform().pickers().lastRequest().preselected, -1);
        h.platform().pickers().AnswerList(false, 0);
        h.Advance(0.1);
    }
    const std::vector<Case> cases = {
        {"none", false, false, 0, 0, "4", "France"},
        {"Italy", true, true, 2, 0, "7", "Italy"},
        {"Germany", true, true, 0, 0, "2", "Germany"},
        {"cancelled", true, false, 2, 0, "4", "France"},
        {"list shrank", true, true, 2, 2, "4", "Italy"},
    };
    OpenLibrary();
    OpenRow(kLighthouse);
    const json allCountries = countries;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        countries = allCountries;
        LoadCountries();
        orvane().CreateCurrentOrvaneRoad(orvane().currentM);
        h.Advance(1.0);
        ASSERT_EQ(CurrentPage(), "8-1");
        if (c.pick) {
            Tap(std::string(kEdit) + "Country/CountryButton");
            EXPECT_EQ(h.platform().pickers().lastRequest().preselected, 1);
            EXPECT_EQ(h.platform().pickers().lastRequest().options,
                      (std::vector<std::string>{"Germany", "France", "Italy"}));
            h.platform().pickers().AnswerList(c.ok, c.index);
            h.Advance(0.1);
        }
        EXPECT_EQ(h.TextOf(std::string(kEdit) + "Country/Name"), c.shown);
        if (c.countriesLeft > 0) {
            countries.erase(countries.begin() + c.countriesLeft, countries.end());
            LoadCountries();
        }
        Tap(std::string(kEdit) + "SaveButton");
        const RecordedRequest* post = Last("roads/orvane/901");
        ASSERT_NE(post, nullptr);
        EXPECT_EQ(post->Form("country_id"), c.sent);
    }
}

// A refused edit: the first label message under the name, the country error left empty, the
// description's untouched without a message for it; one log line with record and error.
TEST_F(OrvaneRoadsTest, RefusedEditShowsTheFirstMessagePerField) {
    OpenLibrary();
    OpenRow(kLighthouse);
    orvane().CreateCurrentOrvaneRoad(orvane().currentM);
    h.Advance(1.0);
    editReply =
        TestHttp::Reply{200, Envelope(400, "null",
                                      R"({"label":["The label field is required.","Too short."],)"
                                      R"("country":["Unknown country."]})")};
    Type(std::string(kEdit) + "OR_name", "");
    Tap(std::string(kEdit) + "SaveButton");
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(h.TextOf(std::string(kEdit) + "OR_name_error"), "The label field is required.");
    EXPECT_EQ(h.TextOf(std::string(kEdit) + "OR_country_error"), "");
    EXPECT_EQ(h.TextOf(std::string(kEdit) + "OR_description_error"), "");
    EXPECT_EQ(h.CountLogged("Failed! {"), 1);
    EXPECT_TRUE(h.Logged("\"label\":[\"The label field is required.\",\"Too short.\"]"));
    EXPECT_EQ(CurrentPage(), "8-1");
    EXPECT_EQ(orvane().currentM->label, "Lighthouse Climb");

    // A description message goes under the description; the name's error is cleared first.
    editReply = TestHttp::Reply{200, Envelope(400, "null", R"({"description":["Too long."]})")};
    Tap(std::string(kEdit) + "SaveButton");
    EXPECT_EQ(h.TextOf(std::string(kEdit) + "OR_description_error"), "Too long.");
    EXPECT_EQ(h.TextOf(std::string(kEdit) + "OR_name_error"), "");
}

// The share code goes to the clipboard alone; the popup carries it in its text.
TEST_F(OrvaneRoadsTest, ShareCopiesTheCodeExactly) {
    OpenLibrary();
    OpenRow(kLighthouse);
    shareReply = TestHttp::Reply{200, Envelope(200, R"({"code":" DEMO-901 &x"})")};
    Tap(std::string(kOrvaneDetail) + "DetailTab/ShareButton");
    EXPECT_EQ(Last("road/orvane/code/901")->Method(), "GET");
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(PopupMessage(),
              "Share this Orvane Road id with your friends:\n DEMO-901 &x\n (copied to the "
              "clipboard)");
    EXPECT_EQ(h.platform().clipboard().Text(), " DEMO-901 &x");
    PressPopup("OK");
    EXPECT_FALSE(PopupShown());
    EXPECT_TRUE(h.Logged("OK"));

    shareReply = TestHttp::Reply{200, Envelope(404, "null")};
    Tap(std::string(kOrvaneDetail) + "DetailTab/ShareButton");
    EXPECT_EQ(PopupMessage(), "There was an error retrieving the Orvane Road.");
    EXPECT_EQ(h.platform().clipboard().writes().size(), 1u);
    EXPECT_FALSE(Waiting());
}

// The import posts the code as typed, in the form and in the query; the server's message or,
// without a readable body, the error text itself answers a refusal.
TEST_F(OrvaneRoadsTest, ImportSendsTheCodeUnchangedAndShowsTheAnswer) {
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        const char* popup;  // nullptr: the error text, whatever it is
    };
    const std::vector<Case> cases = {
        {"attached",
         {200, Envelope(200, "{}")},
         "We are preparing your new Orvane Road.\nCheck your Library soon to start your ride."},
        {"unknown code",
         {200, R"({"status":404,"message":"Orvane road not found","timestamp":1,)"
               R"("error_messages":"","data":null})"},
         "Orvane road not found"},
        {"not JSON", {200, "<html>oops</html>"}, nullptr},
        {"no message", {200, R"({"status":404,"error_messages":"","data":null})"}, nullptr},
    };
    OpenLibrary();
    Tap(std::string(kLibrary) + "UploadButton");
    const std::string field = std::string(kLibrary) + "UploadContainer/Import/importORInputField";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attachReply = c.reply;
        h.ClearLogs();
        Type(field, "A&B C+1");
        Tap(std::string(kLibrary) + "UploadContainer/Import/ImportButton");
        const RecordedRequest* post = Last("road/orvane/attach");
        ASSERT_NE(post, nullptr);
        EXPECT_EQ(post->Method(), "POST");
        EXPECT_EQ(post->Form("code"), "A&B C+1");
        EXPECT_EQ(post->Query("code"), "A&B C+1");
        EXPECT_FALSE(post->HasQuery("B C+1"));
        EXPECT_EQ(Input(field), "");
        EXPECT_FALSE(Waiting());
        ASSERT_TRUE(PopupShown());
        if (c.popup) {
            EXPECT_EQ(PopupMessage(), c.popup);
        } else {
            EXPECT_NE(PopupMessage().find("NON 200 response"), std::string::npos);
            EXPECT_TRUE(h.Logged(PopupMessage()));
        }
        PressPopup("OK");
    }
}

// Deleting asks first; after 0.2 s the DELETE goes with the session headers; success reloads
// the library on its page and makes the events pages fetch their roads again.
TEST_F(OrvaneRoadsTest, DeleteAsksThenDeletesAndReloads) {
    OpenLibrary();
    OpenRow(kLighthouse);
    eventsPages().events.emplace();
    Tap(std::string(kOrvaneDetail) + "DetailTab/DeleteButton");
    EXPECT_EQ(PopupMessage(), "Are you sure you want to delete this Orvane Road?");
    PressPopup("No");
    h.Advance(1.0);
    EXPECT_EQ(Count("roads/orvane/901"), 0);

    Tap(std::string(kOrvaneDetail) + "DetailTab/DeleteButton");
    h.Press(std::string(kOrvanePopup) + "/Buttons/Yes");
    h.StepFrames(1);
    EXPECT_TRUE(Waiting());
    EXPECT_FALSE(PopupShown());
    h.Advance(0.15);
    EXPECT_EQ(Count("roads/orvane/901"), 0);
    const int loads = Count("roads/orvane");
    h.Advance(0.1);
    const RecordedRequest* del = Last("roads/orvane/901");
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->Method(), "DELETE");
    EXPECT_EQ(del->Header("uuid"), kUuid);
    EXPECT_EQ(del->Header("token"), kToken);
    EXPECT_EQ(del->Header("client-type"), "0");
    EXPECT_EQ(del->request.timeoutSeconds, 5.0);
    h.Advance(0.6);
    EXPECT_EQ(CurrentPage(), "8-0");
    EXPECT_EQ(Count("roads/orvane"), loads + 1);
    EXPECT_FALSE(eventsPages().events.has_value());
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(h.IsShown(std::string(kLibrary) + "LibraryContainer"));
}

// A DELETE never answered ends at its 5 s time-out: the wait ends, the rider is told, the road
// stays shown; a refusal likewise.
TEST_F(OrvaneRoadsTest, FailedDeleteKeepsTheRoadShown) {
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        double fails;  // seconds after the tap on "Yes"
    };
    const std::vector<Case> cases = {
        {"never answered", TestHttp::Reply::Never(), 5.2},
        {"refused", {200, Envelope(403, "null")}, 0.2},
    };
    OpenLibrary();
    OpenRow(kLighthouse);
    eventsPages().events.emplace();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deleteReply = c.reply;
        Tap(std::string(kOrvaneDetail) + "DetailTab/DeleteButton");
        h.Press(std::string(kOrvanePopup) + "/Buttons/Yes");
        h.Advance(c.fails - 0.1);
        EXPECT_TRUE(Waiting());
        h.Advance(0.2);
        EXPECT_FALSE(Waiting());
        EXPECT_EQ(PopupMessage(), "The Orvane Road could not be deleted.");
        EXPECT_TRUE(h.Logged("was not deleted"));
        PressPopup("OK");
        EXPECT_EQ(CurrentPage(), "8-2");
        EXPECT_TRUE(eventsPages().events.has_value());
    }
}

}  // namespace
}  // namespace nolvi::testing
