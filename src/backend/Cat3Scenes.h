#pragma once

#include "platform/Math.h"

namespace nolvi {

class Cat3Manager;
class Node;
class Toggle;

// The eye beside a password field, 120 units square at `pos` (its centre from the parent's top
// middle): on while the password is masked, and it starts on (Cat3Scene.cpp).
Toggle& ShowPasswordToggle(Node& parent, Vec2 pos);

// The account category's page layouts, one file each.
// Profile 3-0 and details form 3-1 (Cat3SceneProfile.cpp).
void BuildProfilePages(Node& profile, Node& details, Cat3Manager& account);
// Registration 3-4 (Cat3SceneRegister.cpp).
void BuildRegisterPage(Node& page, Cat3Manager& account);
// Ride history 3-3 (Cat3SceneHistory.cpp).
void BuildHistoryPage(Node& page, Cat3Manager& account);
// FTP settings 3-6 and connected services 3-2 (Cat3SceneSettings.cpp).
void BuildSettingsPages(Node& ftp, Node& services, Cat3Manager& account);

}  // namespace nolvi
