#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/Http.h"
#include "platform/Routine.h"

namespace nolvi {

// One HTTP request as an object that a step routine owns: sent when made, cancelled when it goes
// before its reply (the routine ended early, was stopped, or its owner was destroyed), so no
// completion ever reaches a routine that is gone.
//
//   auto exchange = HttpExchange(http, std::move(request));
//   const HttpResponse r = co_await exchange;  // resumes on the frame the reply arrived
//
// It is awaited by name: GCC 12 may destroy a temporary of a co_await expression twice, which
// here would be a second cancel of someone else's request. Routines that watch the request under
// a limit of their own poll Done() instead.
class HttpExchange {
public:
    // An exchange that has already ended, with no request sent.
    HttpExchange() { state_->done = true; }
    static HttpExchange Failed(std::string error) {
        HttpExchange e;
        e.state_->response.error = std::move(error);
        return e;
    }

    // Sends the request; without a client it ends at once with a transport error.
    HttpExchange(std::shared_ptr<Http> http, HttpRequest request) {
        if (!http) {
            state_->done = true;
            state_->response.error = "no HTTP client";
            return;
        }
        http_ = std::move(http);
        // The completion holds the state, not this object: the object may have moved.
        id_ = http_->Send(std::move(request), [state = state_](const HttpResponse& r) {
            state->response = r;
            state->done = true;
        });
    }

    HttpExchange(HttpExchange&& o) noexcept
        : http_(std::move(o.http_)), id_(o.id_), state_(std::exchange(o.state_, nullptr)) {}
    HttpExchange& operator=(HttpExchange&& o) noexcept {
        if (this != &o) {
            Cancel();
            http_ = std::move(o.http_);
            id_ = o.id_;
            state_ = std::exchange(o.state_, nullptr);
        }
        return *this;
    }
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;
    ~HttpExchange() { Cancel(); }

    bool Done() const { return !state_ || state_->done; }
    // The reply, or an empty response while the request runs.
    const HttpResponse& Response() const {
        static const HttpResponse kNone;
        return state_ ? state_->response : kNone;
    }

    // Aborts a running request: its completion does not run. Ended exchanges stay as they are.
    void Cancel() {
        if (!state_ || state_->done || !http_) return;
        state_->done = true;
        state_->response = HttpResponse{};
        state_->response.error = "cancelled";
        http_->Cancel(id_);
        http_.reset();
    }

    struct Awaiter {
        HttpExchange* exchange;
        bool await_ready() const noexcept { return exchange->Done(); }
        void await_suspend(Routine::Handle h) const {
            // A plain pointer: the state lives as long as the exchange, which outlives the wait.
            const State* state = exchange->state_.get();
            WaitUntilAwaiter wait{[state] { return state->done; }};
            wait.await_suspend(h);
        }
        HttpResponse await_resume() const { return exchange->Response(); }
    };
    Awaiter operator co_await() & { return {this}; }
    void operator co_await() && = delete;

private:
    struct State {
        bool done = false;
        HttpResponse response;
    };
    std::shared_ptr<Http> http_;
    Http::RequestId id_ = 0;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace nolvi
