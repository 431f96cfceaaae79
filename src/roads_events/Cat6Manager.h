#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/PageTable.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Routine.h"

namespace nolvi {

struct EventInfo;
class InputField;
class MAPage;
class RaceParams;

// The events pages (category "6"): the main page with the featured carousel and three lists, an
// event's detail page, the search by code or link, and the organise form.
class Cat6Manager : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();

    // An event's code: 10 ASCII letters or digits. Codes go into a request path, so nothing
    // of another form is looked up.
    static bool IsEventCode(std::string_view code);

    // Kind shown and organised: 1 races, 3 group rides.
    int currentEventTypeSelected = 1;
    bool isRacesSelected() const { return currentEventTypeSelected == 1; }
    // The event of the detail page.
    std::shared_ptr<EventInfo> currentEventInfo;

    // The pages: main 6-0, detail 6-4.
    Ref<MAPage> mainPage;
    Ref<MAPage> detailPage;

    // --- Main page, lists and search ----------------------------------------------------------
    // List tab: 0 upcoming, 1 registered, 2 completed.
    int view = 0;
    std::shared_ptr<APIDef::EventData> cachedEvents;

    void OnPageOPen();
    void OpenCatHome();
    void SelectRacesEvents(bool select);
    void SetupAndPopulateEventScreen(int screenView);
    void OpenSearchEventPopup();
    void SearchEventPaste();
    void SearchEventBtnPressed();
    // The event search of an opened event link.
    void DeepLinkCode(const std::string& code);
    // The codes the link search was given, in arrival order (until the search is built).
    const std::vector<std::string>& DeepLinkCodes() const { return deepLinkCodes_; }
    void OpenDetailPage(const std::string& code);
    void getWorkoutForTheSharedEvent(std::shared_ptr<EventInfo> eventInfo);
    // The search popup, hidden by the activity browser's search.
    NodeRef SearchPopup;
    // The code of the search popup's input; the activity browser's code field is the same one.
    Ref<InputField> searchInput;

    // --- Detail page --------------------------------------------------------------------------
    // While true, filling the detail page does nothing (a sign-up confirmation is open).
    bool stopRefresh = false;

    void OpenDetailEvent(std::shared_ptr<EventInfo> eventInfo, bool navigate,
                         std::shared_ptr<APIDef::WorkoutInfo> workout);
    void SetDetailEventSection(int nr);
    void OnJoinRideClick(bool spectate);
    void OnSignUpClick();
    void OnLeaveClick();
    void OnDeleteClick();
    void ShareCurrentEvent();

    // --- Organise form ------------------------------------------------------------------------
    // The road selector's rows; none until fetched, and again after a logout.
    std::optional<std::vector<std::shared_ptr<EventInfo>>> events;
    // The chosen road of the form; none until one is chosen.
    std::shared_ptr<APIDef::RoadForEvent> selectedRoadForEvent;
    // The form's laps input (on page 6-2); the race parameters read it.
    Ref<InputField> organizeEventLaps;
    // The race-parameter panel of the form.
    Ref<RaceParams> raceParams;

private:
    std::vector<std::string> deepLinkCodes_;
};

}  // namespace nolvi
