// Failures the application should hear of, written where the build writes them.
#include "engine/frame/frame.h"

#include <cstdio>

namespace krel {

void Report(const char* line) {
    if (Frame().report) {
        Frame().report(line);
        return;
    }
    std::fprintf(stderr, "KestrelLib: %s\n", line ? line : "");
}

} // namespace krel
