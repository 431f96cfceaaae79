#pragma once

#include "backend/records/APIDefDecl.h"
#include "platform/Record.h"

namespace nolvi {

// Data of "server/status".
struct APIDef::ServerStatus {
    enum class StatusType : int { ServerDown = 0, ServerUp = 1, ServerMaintenanceScheduled = 2 };
    StatusType status = StatusType::ServerDown;
    int interval = 0;  // seconds from the reply to the scheduled maintenance
    NOLVI_RECORD(ServerStatus, status, interval);
};

}  // namespace nolvi
