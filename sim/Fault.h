#pragma once

#include <QString>
#include <QtGlobal>

#include <utility>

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
        // The kinds below are written on the raw connection: HTTP framing the server class
        // would not produce on its own.
        Oversize,     // the normal reply, still a valid envelope, padded to at least `bytes`
        Endless,      // HTTP 200, a chunked body that never ends; stops when the client is gone
        Truncated,    // the normal reply with a Content-Length `bytes` beyond it, then close
        Redirect307,  // 307 Temporary Redirect to `location`
    };

    // A constructor, not an aggregate: fields can be added without touching every brace list.
    Fault(Kind k = None, int delay = 0, int count = -1, qint64 size = 0, QString target = {})
        : kind(k), delayMs(delay), times(count), bytes(size), location(std::move(target)) {}

    Kind kind = None;
    int delayMs = 0;  // wait before answering; every kind but Never
    int times = -1;   // how many requests it applies to; -1: all until cleared
    // Oversize: the least body size (0: 20 MB). Truncated: the bytes promised but never sent
    // (0: 1000). Endless: after this many body bytes it goes quiet, the connection left open
    // (0: never), so a client that takes everything cannot eat the machine's memory in a test.
    qint64 bytes = 0;
    QString location;  // Redirect307: the full address the client is sent to
};

}  // namespace nolvi::sim
