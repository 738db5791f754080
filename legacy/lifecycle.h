// The legacy build's start-up, frame and teardown.
#pragma once

namespace krel::legacy::lifecycle {

// Teardown shared by krelDestroy and the window's destroy path (which also clears the effects
// and posts the quit message). Does nothing when the engine is not up.
void TearDown(bool windowPath);

} // namespace krel::legacy::lifecycle
