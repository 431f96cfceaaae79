#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace nolvi {

// Link activations with the link's query parameters, delivered on the main thread.
class DeepLinks {
public:
    using Handler = std::function<void(const std::string& url,
                                       const std::map<std::string, std::string>& query)>;
    using Token = std::uint64_t;
    virtual ~DeepLinks() = default;
    // The token ends the subscription; a handler is called only between the two.
    virtual Token Subscribe(Handler handler) = 0;
    virtual void Unsubscribe(Token token) = 0;
};

}  // namespace nolvi
