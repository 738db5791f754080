// Engine lifecycle: start-up, the frame, teardown (both builds).
#pragma once

namespace krel::lifecycle {

// Teardown shared by krelDestroy and the window's destroy path (which also calls the close
// callback, clears the build's window-path tables, logs "Normal exiting..." and posts the quit
// message). Does nothing when the engine is not up.
void TearDown(bool windowPath);
// True while krelRender draws a frame.
bool InRender();

} // namespace krel::lifecycle
