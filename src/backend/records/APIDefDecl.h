#pragma once

namespace nolvi {

// The web API's records, named: each is defined in the header of its area under
// backend/records/ (backend/APIDef.h includes them all). Declaring one here lets a header hold
// a std::shared_ptr to it without parsing the JSON library.
struct APIDef {
    struct ServerStatus;  // records/ServerRecords.h
};

}  // namespace nolvi
