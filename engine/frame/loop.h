// The main loop's message handling, shared by both builds of the library.
#pragma once

namespace krel::loop {

// The loop of krelStart: waiting messages are dispatched first; then, while the application is
// active, every out port for which `enabled(index)` holds (0 to 3 in this order) is made the
// current one and drawn by `render`, and `afterPass` runs; while it is inactive, the loop blocks
// until the next message. Returns when it takes the quit message.
void Run(bool (*enabled)(int index), void (*render)(), void (*afterPass)());
// Dispatches the engine window's waiting messages without blocking (the frame of an embedded
// host, whose own message loop cannot see them).
void DispatchWaiting();

} // namespace krel::loop
