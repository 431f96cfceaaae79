#pragma once

#include <functional>

namespace nolvi::qttest {

class TestDispatcher;

// Runs the Qt event loop (and the dispatcher's posted work, when given) until `done` holds or
// `timeoutMs` passes; true when it held.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000,
               TestDispatcher* dispatcher = nullptr);
// Runs the Qt event loop (and the dispatcher) for a while.
void PumpFor(int ms, TestDispatcher* dispatcher = nullptr);

}  // namespace nolvi::qttest
