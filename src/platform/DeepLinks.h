#pragma once

#include <functional>
#include <map>
#include <string>

namespace nolvi {

// Link activations with the link's query parameters, delivered on the main thread.
class DeepLinks {
public:
    using Handler = std::function<void(const std::string& url,
                                       const std::map<std::string, std::string>& query)>;
    virtual ~DeepLinks() = default;
    virtual void Subscribe(Handler handler) = 0;
};

}  // namespace nolvi
