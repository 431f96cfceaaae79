#pragma once

namespace nolvi {

class Cat6Manager;
class Node;

// The events category's page layouts, one file each.
// Main page 6-0 with its search popup (Cat6SceneMain.cpp).
void BuildEventsMainPage(Node& page, Cat6Manager& events);
// The organise form's minimum-riders note on page 6-2, until the form is built (Cat6SceneMain.cpp).
void BuildOrganizeNote(Node& page, Cat6Manager& events);
// The organise choice 6-1, the form 6-2 (around the race-parameter panel already on it), the
// road selector 6-5 and the workout picker 6-6 (Cat6SceneOrganize.cpp).
void BuildOrganizePages(Node& choice, Node& form, Node& selector, Node& picker,
                        Cat6Manager& events);
// Detail page 6-4 (Cat6SceneDetail.cpp).
void BuildEventDetailPage(Node& page, Cat6Manager& events);

}  // namespace nolvi
