// A run on a worker thread while the GUI thread keeps every window painted and answering
// the desktop. The run reaches the window in the order it shows things: the gauge at
// every percent it moves, an error at once (the run waits until its box is closed), the
// report's lines when the run has ended. Keys, clicks, wheel turns and drops that arrive
// meanwhile are dropped, not carried out afterwards, so no other command can start and no
// setting can change while a run lasts; only an error box shown by the run takes input.
#pragma once

#include <functional>

#include "run/run_host.h"

namespace corvanel::gui {

// Calls `run` on a worker thread with a host that hands everything on to `window` on this
// thread, and returns when the run has ended and `window` has got all of it. A failure
// that escapes `run` is thrown again here.
void RunKeepingWindowLive(const std::function<void(RunHost&)>& run, RunHost& window);

}  // namespace corvanel::gui
