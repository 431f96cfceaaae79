#pragma once

#include <vector>

#include "platform/DeepLinks.h"
#include "platform/Platform.h"
#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

// Link activations of the desktop: Activate hands a link to the subscribers (a command-line
// option, tests), with its query decoded, on the main thread.
class QtDeepLinks : public DeepLinks, public NeedsDispatcher {
public:
    Token Subscribe(Handler handler) override {
        handlers_.emplace_back(++lastToken_, std::move(handler));
        return lastToken_;
    }
    void Unsubscribe(Token token) override {
        std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
    }
    void SetDispatcher(Dispatcher* dispatcher) override { link_->Set(dispatcher); }

    // False when the text is not a URL.
    bool Activate(const std::string& url);

private:
    std::vector<std::pair<Token, Handler>> handlers_;
    Token lastToken_ = 0;
    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
};

}  // namespace nolvi
