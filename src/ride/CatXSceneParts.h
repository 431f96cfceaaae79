#pragma once

// The riding pages' scene, built by one file per area of the page.

#include <string>

#include "platform/Node.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {

class CatXRiding;
class Chat;
class MAPage;

namespace riding_scene {

// A child placed by its rectangle from the parent's top-left corner.
NodePtr Place(Node& parent, const std::string& name, Rect r);
Text& TextAt(Node& parent, const std::string& name, Rect r, const std::string& text,
             const theme::TextStyle& style, TextAlign align = TextAlign::Left);
// A slider as riders know it: a thin track, its filled part and a round handle.
Slider& MakeSlider(Node& parent, const char* name, Rect r, float min, float max);

}  // namespace riding_scene

// Content/RideExtras/RideList (a card, 960 x 760): the workout's intervals and the ERG state
// (CatXSceneWorkout.cpp); the riders near the user (CatXSceneRiders.cpp). One of the two shows.
void BuildIntervalList(Node& rideList, CatXRiding& riding);
void BuildRidersList(Node& rideList, CatXRiding& riding);
// Content/RideExtras/MoreControls (960 x 400): the Screen App's remote controls
// (CatXSceneControls.cpp), with the camera and display pages.
void BuildMoreControls(Node& moreControls, CatXRiding& riding);
void BuildCameraPage(MAPage& page, CatXRiding& riding);
void BuildGuiPage(MAPage& page, CatXRiding& riding);
// The ride chat's page: its rows, the input and the send button (CatXSceneChat.cpp); the
// feedback's page.
void BuildChatPage(MAPage& page, CatXRiding& riding, Chat& chat);
void BuildFeedbackPage(MAPage& page, CatXRiding& riding);
// The end-of-ride confirmation over the riding page, and the summary page (CatXSceneEnd.cpp).
void BuildEndBar(Node& ridingPage, CatXRiding& riding);
void BuildSummaryPage(MAPage& page, CatXRiding& riding);

}  // namespace nolvi
