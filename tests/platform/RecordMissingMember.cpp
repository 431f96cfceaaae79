// Compiled by the record_member_* tests, never linked: without NOLVI_LIST_ALL one member of each
// record is left out of its NOLVI_RECORD, which must not compile.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Record.h"

namespace nolvi {

struct Outer {
    struct Later;
    // A member after the listed ones, of a type the counting must see through.
    struct Nested {
        int id = 0;
        std::shared_ptr<Later> later;
        std::optional<std::string> note;
#ifdef NOLVI_LIST_ALL
        NOLVI_RECORD(Nested, id, later, note);
#else
        NOLVI_RECORD(Nested, id, later);
#endif
    };
    struct Later {
        std::vector<int> values;
        NOLVI_RECORD(Later, values);
    };
};

// A member in the middle of a class template, checked where the record is read.
template <class T>
struct Envelope {
    int status = 0;
    Json extra;
    T data{};
#ifdef NOLVI_LIST_ALL
    NOLVI_RECORD(Envelope, status, extra, data);
#else
    NOLVI_RECORD(Envelope, status, data);
#endif
};

inline bool ReadBoth(std::string_view text) {
    Outer::Nested n;
    Envelope<int> e;
    return TryParseRecord(text, n) && TryParseRecord(text, e);
}

}  // namespace nolvi
