/*
 * Feeds link activations from a test to subscribers through the dispatcher. Activate parses the
 * query and posts Dispatch; a link that cannot be posted, or that finds no handler when Dispatch
 * runs, goes into waiting_, which the next Subscribe takes over and posts again.
 */
#include "support/TestDeepLinks.h"

#include "support/Url.h"

namespace nolvi::testing {

TestDeepLinks::Query TestDeepLinks::ParseLinkQuery(const std::string& url) {
    Query query;
    // emplace keeps the first entry for a repeated key: if ParseQuery yields a=1 and then a=2, the
    // result holds 1.
    for (auto& [k, v] : ParseQuery(UrlQuery(url))) query.emplace(std::move(k), std::move(v));
    return query;
}

TestDeepLinks::Token TestDeepLinks::Subscribe(Handler handler) {
    std::vector<std::pair<std::string, Query>> waiting;
    Token token = 0;
    {
        std::lock_guard lock(mutex_);
        token = ++lastToken_;
        handlers_.emplace_back(token, std::move(handler));
        // Swapped out under the lock, so no two Subscribe calls can post the same waiting link.
        waiting.swap(waiting_);
    }
    // Named copies: clang 14 cannot capture structured bindings.
    for (auto& item : waiting)
        link_.Post([this, url = item.first, query = item.second] { Dispatch(url, query); });
    return token;
}

void TestDeepLinks::Unsubscribe(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
}

void TestDeepLinks::SetDispatcher(Dispatcher* dispatcher) {
    link_.Set(dispatcher);
    if (dispatcher) return;
    std::lock_guard lock(mutex_);
    handlers_.clear();
    waiting_.clear();
}

void TestDeepLinks::Activate(const std::string& url) {
    Query query = ParseLinkQuery(url);
    if (!link_.Post([this, url, query] { Dispatch(url, query); })) {
        std::lock_guard lock(mutex_);
        waiting_.emplace_back(url, std::move(query));
    }
}

void TestDeepLinks::Dispatch(const std::string& url, const Query& query) {
    std::vector<std::pair<Token, Handler>> handlers;
    {
        std::lock_guard lock(mutex_);
        if (handlers_.empty()) {
            waiting_.emplace_back(url, query);
            return;
        }
        // Handlers run from a copy with the mutex released, so one of them may call Subscribe or
        // Unsubscribe without deadlock. One removed during the loop is still called this time.
        handlers = handlers_;
    }
    for (auto& entry : handlers)
        if (entry.second) entry.second(url, query);
}

int TestDeepLinks::subscriberCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(handlers_.size());
}

}  // namespace nolvi::testing
