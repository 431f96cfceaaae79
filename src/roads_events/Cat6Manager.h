#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/PageTable.h"
#include "platform/Component.h"

namespace nolvi {

struct EventInfo;

// The events pages (category "6").
class Cat6Manager : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // The cached event list; none until fetched, and again after a logout.
    std::optional<std::vector<std::shared_ptr<EventInfo>>> events;

    // An event's code: 10 ASCII letters or digits. Codes go into a request path, so nothing
    // of another form is looked up.
    static bool IsEventCode(std::string_view code);

    // The event search of an opened event link. The search box and the event lookup come with
    // the events pages; until then the code is recorded, in arrival order.
    void DeepLinkCode(const std::string& code);
    const std::vector<std::string>& DeepLinkCodes() const { return deepLinkCodes_; }

private:
    std::vector<std::string> deepLinkCodes_;
};

}  // namespace nolvi
