#pragma once

namespace nolvi {

class Cat6Manager;
class Node;

// The events category's page layouts, one file each.
// Main page 6-0 with its search popup (Cat6SceneMain.cpp).
void BuildEventsMainPage(Node& page, Cat6Manager& events);
// The organise form's minimum-riders note on page 6-2, until the form is built (Cat6SceneMain.cpp).
void BuildOrganizeNote(Node& page, Cat6Manager& events);
// Detail page 6-4 (Cat6SceneDetail.cpp).
void BuildEventDetailPage(Node& page, Cat6Manager& events);

}  // namespace nolvi
