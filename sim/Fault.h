#pragma once

namespace nolvi::sim {

// How the web API misbehaves on one path, for tests of the client's error handling.
struct Fault {
    enum Kind {
        None,           // answer normally (after delayMs when set)
        Late,           // answer normally after delayMs
        Never,          // keep the connection open and never answer
        Http500,        // HTTP 500 carrying an envelope with status 500
        Html,           // HTTP 200 with a maintenance page starting "<!DOCTYPE html>"
        Unreadable,     // HTTP 200 with a body that is not JSON
        Unreadable503,  // as Unreadable, the text holding "\"status\":503"
        Unreadable426,  // as Unreadable, the text holding "\"status\":426"
        Status401,      // HTTP 200, envelope status 401
        Status426,      // HTTP 200, envelope status 426
        Status503,      // HTTP 200, envelope status 503
    };

    Kind kind = None;
    int delayMs = 0;  // wait before answering; every kind but Never
    int times = -1;   // how many requests it applies to; -1: all until cleared
};

}  // namespace nolvi::sim
