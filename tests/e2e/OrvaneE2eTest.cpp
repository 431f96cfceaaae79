// The Orvane roads against the simulator over real HTTP: the demo rider edits a road (the edit
// kept when the library loads again) and shares it; a second rider imports it by its code,
// gets no edit tab for it and is refused an edit sent anyway.
#include <gtest/gtest.h>

#include <string>

#include "app/DeepLinkingManager.h"
#include "app/PageManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "backend/records/RoadRecords.h"
#include "e2e/E2eHarness.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "platform/Node.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat8Manager.h"
#include "roads_events/EventInfo.h"
#include "roads_events/KeptRowsList.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

// Follows one road through two accounts on one running app: opened, edited and shared by its
// owner, then imported by a second rider, whose own edit must change nothing. The helpers tap
// through the scene, and each waits for the page, the wait screen or the popup to settle, because
// requests finish some time after the tap that sent them. Checks read the library again after a
// change instead of relying on what the page still shows. A shorter second test covers the refusal
// of an unknown code.
constexpr const char* kLibrary = "MobileAPP/Pages/8-0/";
constexpr const char* kEdit = "MobileAPP/Pages/8-1/";
constexpr const char* kDetail = "MobileAPP/Pages/8-2/";
constexpr const char* kPopupButtons = "MobileAPP/CustomPopup/Buttons/";
// The id stays the same for both riders, so one constant finds the road in the owner's library and
// in the importer's.
constexpr int kRoad = 901;

class OrvaneE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        ASSERT_TRUE(h.RunUntil(
            [] { return ScreenManager::instance && ScreenManager::instance->connectedScreenApp; },
            15));
        h.RunFor(1.0);
        ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    }
    // Logged in through the login page's form, which then leads home.
    void LogIn(const std::string& email) {
        Cat3Manager& account = *PageManager::instance->cat3Manager.Get();
        ASSERT_TRUE(h.RunUntil([&] {
            auto prompt = account.loginPrompt.lock();
            return AtRest("3-5") && prompt && prompt->ActiveInHierarchy();
        })) << PageKey();
        // The tap gives the field the focus, which is where TypeText sends its characters; Submit
        // ends the edit before the next field is tapped. Both riders use the same password, so
        // only the e-mail is a parameter.
        for (auto [field, text] : {std::pair{account.loginInputField.Get(), email},
                                   std::pair{account.passwordInputField.Get(),
                                             std::string(sim::WebApi::kDemoPassword)}}) {
            ASSERT_TRUE(Tap(field->NodePtrOrNull()));
            h.RunFor(0.05);
            h.GetApp().GetInput().TypeText(text);
            h.GetApp().GetInput().Submit();
        }
        TapAt("MobileAPP/Pages/3-5/loginPrompt/Form/LoginButton");
        ASSERT_TRUE(h.RunUntil([] { return LoginManager::instance->isLoggedIn; }));
        ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
        h.RunFor(0.6);
    }
    Cat8Manager& orvane() { return *PageManager::instance->Cat8Manager.Get(); }
    Node* Find(const std::string& path) { return h.GetApp().Root().Find(path); }
    bool Shown(const std::string& path) {
        Node* n = Find(path);
        return n && n->ActiveInHierarchy();
    }
    std::string TextOf(const std::string& path) {
        Node* n = Find(path);
        Text* t = n ? n->GetComponentInChildren<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    void TapAt(const std::string& path) {
        ASSERT_TRUE(Tap(Find(path))) << path << " on " << PageKey();
        h.RunFor(0.1);
    }
    // True as well when there is no wait screen at all, so it can be used in any wait.
    bool Idle() {
        auto wait = PageManager::instance->waitScreen.lock();
        return !(wait && wait->ActiveInHierarchy());
    }
    // The library from the side menu's page, loaded.
    void OpenLibrary() {
        // The count is read before the jump, and the wait asks for a higher one. A libraryLoaded
        // left true by an earlier load, perhaps for the other rider, can't end the wait by itself.
        const int fetch = orvane().libraryFetch;
        PageManager::instance->JumpToPage("8", "0");
        ASSERT_TRUE(h.RunUntil([&] {
            return AtRest("8-0") && orvane().libraryFetch > fetch && Idle() &&
                   orvane().libraryLoaded;
        }));
        h.RunFor(0.6);
    }
    // Looks in the manager's own list, not at the rows on the scene, so it also works while
    // another page is shown. Null when the road is not in the library.
    std::shared_ptr<APIDef::OrvaneRoadInfo> Listed(int id) {
        for (const auto& row : orvane().events)
            if (row && row->orvaneRoadInfo && row->orvaneRoadInfo->id == id)
                return row->orvaneRoadInfo;
        return nullptr;
    }
    // Taps the library row of that road and waits for its page.
    void OpenRoad(int id) {
        auto* list = orvane().eventsScroll.Get();
        auto* rows = list->GetNode().GetComponent<KeptRowsList>();
        const auto& shown = list->parameters.eventsList;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i]->orvaneRoadInfo->id == id) {
                ASSERT_TRUE(Tap(rows->RowFor(static_cast<int>(i))));
                ASSERT_TRUE(h.RunUntil([&] {
                    // The id is checked with the page, since 8-2 could otherwise still be holding
                    // a road opened earlier.
                    return AtRest("8-2") && orvane().currentM && orvane().currentM->id == id;
                }));
                h.RunFor(0.6);
                return;
            }
        FAIL() << "no row for road " << id;
    }
    // Returns only when the popup has closed, so the next wait for a popup can't be met by this
    // one.
    void AnswerPopup(const std::string& button) {
        ASSERT_TRUE(h.RunUntil([&] { return h.PopupShown() && Idle(); })) << "no popup";
        ASSERT_TRUE(Tap(Find(kPopupButtons + button)));
        ASSERT_TRUE(h.RunUntil([&] { return !h.PopupShown(); }));
    }
    void LogOutAndIn(const std::string& email) {
        PageManager::instance->JumpToPage("3", "0");
        ASSERT_TRUE(h.RunUntil([] { return AtRest("3-0"); }));
        h.RunFor(0.6);
        TapAt("MobileAPP/Pages/3-0/LogOutButton");
        ASSERT_TRUE(h.PopupShown());
        TapAt(std::string(kPopupButtons) + "Yes");
        // LogIn later waits for isLoggedIn to become true; without this wait the old session's
        // value could be taken for the new login.
        ASSERT_TRUE(h.RunUntil([] { return !LoginManager::instance->isLoggedIn; }));
        ASSERT_NO_FATAL_FAILURE(LogIn(email));
    }

    E2eHarness h;
};

TEST_F(OrvaneE2eTest, AnEditIsKeptTheCodeSharedAndTheImportedRoadIsNotTheImportersToEdit) {
    ASSERT_NO_FATAL_FAILURE(OpenLibrary());
    ASSERT_NE(Listed(kRoad), nullptr);
    EXPECT_FALSE(Shown(std::string(kLibrary) + "LibraryContainer/DefaultMessage"));
    h.Snapshot("orvane-library");

    ASSERT_NO_FATAL_FAILURE(OpenRoad(kRoad));
    EXPECT_EQ(TextOf(std::string(kDetail) + "Banner/Shade/Name"), "LIGHTHOUSE CLIMB");
    EXPECT_TRUE(Shown(std::string(kDetail) + "EditTabButton"));
    // The Screen App was told to show the road.
    EXPECT_TRUE(h.RunUntil(
        [] { return MobileGateway::instance->latestNavCommand == "orvane_road_details"; }));
    h.Snapshot("orvane-detail");

    // The edit, saved and shown, is still there when the library loads again.
    TapAt(std::string(kDetail) + "EditTabButton");
    TapAt(std::string(kDetail) + "EditTab/EditButton");
    ASSERT_TRUE(h.RunUntil([&] {
        return AtRest("8-1") && Idle() && orvane().currentSelectedOR &&
               orvane().currentSelectedOR->id == kRoad;
    }));
    // The ampersand tests the escaping on the way to the server and back: in a form-encoded body a
    // bare one would end the value after "Up to the lamp ".
    const std::string description = "Up to the lamp & down by the quay";
    Find(std::string(kEdit) + "OR_description")->GetComponent<InputField>()->SetText(description);
    h.RunFor(0.6);
    h.Snapshot("orvane-edit");
    TapAt(std::string(kEdit) + "SaveButton");
    ASSERT_TRUE(h.RunUntil([&] { return AtRest("8-2") && Idle(); })) << PageKey();
    EXPECT_EQ(TextOf(std::string(kDetail) + "DetailTab/Description"), description);
    // The text on the page could come from the app's own copy of the road. Loading the library
    // again shows whether the server kept the edit.
    orvane().SelectLibrarySection();
    ASSERT_TRUE(h.RunUntil([&] { return Idle() && Listed(kRoad); }));
    EXPECT_EQ(Listed(kRoad)->description, description);

    // Its share code, on the clipboard alone.
    TapAt(std::string(kDetail) + "DetailTab/ShareButton");
    ASSERT_TRUE(h.RunUntil([&] { return h.PopupShown() && Idle(); }));
    const std::string code = DeepLinkingManager::ClipboardText();
    EXPECT_FALSE(code.empty());
    // The line breaks on both sides require the code to stand on a line of its own, equal to the
    // whole of the clipboard.
    EXPECT_NE(h.PopupMessage().find("\n" + code + "\n"), std::string::npos) << h.PopupMessage();
    ASSERT_NO_FATAL_FAILURE(AnswerPopup("OK"));

    // The second rider imports it by that code.
    ASSERT_NO_FATAL_FAILURE(LogOutAndIn(sim::WebApi::kSecondEmail));
    ASSERT_NO_FATAL_FAILURE(OpenLibrary());
    // Checked before the import, so that finding the road afterwards can only be the import's
    // doing.
    EXPECT_EQ(Listed(kRoad), nullptr);
    TapAt(std::string(kLibrary) + "UploadButton");
    Find(std::string(kLibrary) + "UploadContainer/Import/importORInputField")
        ->GetComponent<InputField>()
        ->SetText(code);
    TapAt(std::string(kLibrary) + "UploadContainer/Import/ImportButton");
    ASSERT_TRUE(h.RunUntil([&] { return h.PopupShown() && Idle(); }));
    EXPECT_EQ(
        h.PopupMessage(),
        "We are preparing your new Orvane Road.\nCheck your Library soon to start your ride.");
    ASSERT_NO_FATAL_FAILURE(AnswerPopup("OK"));
    // The popup only announces the road; the library has to be chosen again before the new row can
    // be listed.
    TapAt(std::string(kLibrary) + "LibraryButton");
    ASSERT_TRUE(h.RunUntil([&] { return Idle() && Listed(kRoad); }));
    h.RunFor(0.6);
    EXPECT_EQ(Listed(kRoad)->description, description);

    // Not the importer's to edit: no edit tab, and an edit sent anyway is refused.
    ASSERT_NO_FATAL_FAILURE(OpenRoad(kRoad));
    EXPECT_FALSE(Shown(std::string(kDetail) + "EditTabButton"));
    // The field is filled by its path while 8-2 is the page shown, and the edit is sent by a
    // direct call. This goes round the absent tab, so the refusal has to come from further on than
    // the page.
    Find(std::string(kEdit) + "OR_description")->GetComponent<InputField>()->SetText("Mine now");
    orvane().GenerateOrvaneRoad();
    ASSERT_TRUE(h.RunUntil([&] { return h.Logs().Contains("Failed! "); }));
    ASSERT_TRUE(h.RunUntil([&] { return Idle(); }));
    // The refused text must not reach the importer's copy in memory. The owner's library, loaded
    // below after a new login, shows the same for the stored road.
    EXPECT_EQ(orvane().currentM->description, description);
    LogOutAndIn(sim::WebApi::kDemoEmail);
    ASSERT_NO_FATAL_FAILURE(OpenLibrary());
    EXPECT_EQ(Listed(kRoad)->description, description);
}

// A code the server does not know: its message, in the popup.
TEST_F(OrvaneE2eTest, AnUnknownCodeIsAnsweredWithTheServersMessage) {
    ASSERT_NO_FATAL_FAILURE(OpenLibrary());
    TapAt(std::string(kLibrary) + "UploadButton");
    ASSERT_TRUE(h.RunUntil([&] {
        return TextOf(std::string(kLibrary) + "UploadContainer/Submit/Address") ==
               "roads@nolvi.test";
    }));
    // Called directly, with no text put into the form. The popup's message must match in full, so
    // a general failure text from the app would not pass.
    orvane().ImportOrvaneRoad("NO SUCH & CODE");
    ASSERT_TRUE(h.RunUntil([&] { return h.PopupShown() && Idle(); }));
    EXPECT_EQ(h.PopupMessage(), "Orvane road not found");
}

}  // namespace
}  // namespace nolvi::e2e
