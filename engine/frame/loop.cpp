// The main loop's message handling over the platform layer's message queue.
#include "engine/frame/loop.h"

#include "engine/frame/frame.h"
#include "engine/platform/platform.h"

namespace krel::loop {

void Run(bool (*enabled)(int index), void (*render)(), void (*afterPass)()) {
    FrameState& f = Frame();
    for (;;) {
        if (plat::PeekMessage()) {
            plat::Message m;
            if (!plat::GetMessage(m)) return;
            plat::DispatchMessage(m);
        } else if (f.appActive) {
            for (uint8_t i = 0; i < 4; ++i) {
                // Asked anew just before each draw, so a port that an earlier render of this pass
                // disabled is skipped.
                if (!enabled(i)) continue;
                // render takes no argument and learns its port from this index, so it has to be
                // set first; afterwards it still names the last port drawn.
                f.currentOutPort = i;
                render();
            }
            afterPass();
        } else {
            plat::WaitMessage();
        }
    }
}

void DispatchWaiting() {
    plat::Message m;
    while (plat::PollMessage(m))
        plat::DispatchMessage(m);
}

} // namespace krel::loop
