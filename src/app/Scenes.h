#pragma once

namespace nolvi {

class App;
class Node;

// Scene data, built in code, one builder per area. They run under the inactive "MobileAPP"
// node; the App activates it once everything exists, so every Awake sees the whole scene.
void BuildShellScene(App& app, Node& mobileApp);    // page manager, pages, popups, side panel
void BuildLogScene(App& app, Node& mobileApp);      // in-app log and its debug panel
void BuildBackendScene(App& app, Node& mobileApp);  // web API client and account

}  // namespace nolvi
