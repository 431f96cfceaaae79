#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/DeepLinks.h"
#include "platform/Platform.h"
#include "support/DispatcherLink.h"

namespace nolvi::testing {

// Link activations driven by the test. A link activated before anyone subscribed is kept and
// handed to the first subscriber, as a link that launched the app would be.
class TestDeepLinks : public DeepLinks, public NeedsDispatcher {
public:
    using Query = std::map<std::string, std::string>;

    Token Subscribe(Handler handler) override;
    void Unsubscribe(Token token) override;
    void SetDispatcher(Dispatcher* dispatcher) override;

    // Posts the activation; the query is percent-decoded ("+" reads as a space).
    void Activate(const std::string& url);
    static Query ParseLinkQuery(const std::string& url);
    int subscriberCount() const;

private:
    void Dispatch(const std::string& url, const Query& query);
    DispatcherLink link_;
    mutable std::mutex mutex_;
    std::vector<std::pair<Token, Handler>> handlers_;
    Token lastToken_ = 0;
    std::vector<std::pair<std::string, Query>> waiting_;
};

}  // namespace nolvi::testing
