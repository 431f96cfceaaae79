#pragma once

// Every record of the web API: members named by their JSON keys, read leniently (see
// platform/Record.h), handed out by replies as std::shared_ptr so that lists and pages share one
// object. A file that needs the records of one area includes that area's header instead.
#include "backend/records/APIDefDecl.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/EventRecords.h"
#include "backend/records/RoadRecords.h"
#include "backend/records/ServerRecords.h"
#include "backend/records/WorkoutRecords.h"
