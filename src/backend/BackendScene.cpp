#include "app/App.h"
#include "app/Scenes.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"

namespace nolvi {

void BuildBackendScene(App& app, Node& mobileApp) {
    app.CreateNode("APIManager", &mobileApp)->AddComponent<APIManager>();
    app.CreateNode("LoginManager", &mobileApp)->AddComponent<LoginManager>();
}

}  // namespace nolvi
