#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "platform/Component.h"
#include "platform/DeepLinks.h"
#include "platform/Routine.h"

namespace nolvi {

// Opened event links: the code of a link waits for a logged-in rider and then goes to the
// events pages' search; a link without a code leads home. Also the app's one way to the
// system clipboard.
class DeepLinkingManager : public Component {
public:
    using Query = std::map<std::string, std::string>;

    // Links waiting for a login at most; a newer one pushes out the oldest.
    static constexpr std::size_t kMaxWaiting = 16;

    // Writes the system clipboard (share codes, event links, the rider id).
    static void SetClipboard(const std::string& text);
    static std::string ClipboardText();

    // One activation, with the link's query parameters; only "code" is read.
    void Instance_LinkActivated(const Query& query);
    // Links whose code waits to be handed over.
    std::size_t WaitingCount();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Routine HandOver(std::string code);
    void PruneWaiting();

    std::deque<RoutineHandle> waiting_;
    std::optional<DeepLinks::Token> subscription_;
};

}  // namespace nolvi
