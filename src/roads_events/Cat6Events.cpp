// The events main page: the featured carousel, the three lists, the search by code or link.
#include "platform/Log.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

void Cat6Manager::OnPageOPen() {
    OpenCatHome();
}
void Cat6Manager::OpenCatHome() {}
void Cat6Manager::SelectRacesEvents(bool select) {
    currentEventTypeSelected = select ? 1 : 3;
}
void Cat6Manager::SetupAndPopulateEventScreen(int screenView) {
    view = screenView;
}
void Cat6Manager::OpenSearchEventPopup() {}
void Cat6Manager::SearchEventPaste() {}
void Cat6Manager::SearchEventBtnPressed() {}
void Cat6Manager::DeepLinkCode(const std::string& code) {
    Log::Info("Cat6Manager: event link code \"" + code + "\"");
    deepLinkCodes_.push_back(code);
}
void Cat6Manager::OpenDetailPage(const std::string&) {}
void Cat6Manager::getWorkoutForTheSharedEvent(std::shared_ptr<EventInfo>) {}

}  // namespace nolvi
