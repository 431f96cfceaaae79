#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Record.h"

namespace nolvi {

// Records of the web API: members named by their JSON keys, read leniently (see Record.h).
// Replies hand them out as std::shared_ptr so that lists and pages share one object.
struct APIDef {
    // Data of "server/status".
    struct ServerStatus {
        enum class StatusType : int {
            ServerDown = 0,
            ServerUp = 1,
            ServerMaintenanceScheduled = 2
        };
        StatusType status = StatusType::ServerDown;
        int interval = 0;  // seconds from the reply to the scheduled maintenance
        NOLVI_RECORD(ServerStatus, status, interval);
    };
};

}  // namespace nolvi
