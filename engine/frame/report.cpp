// Failures the application should hear of, written where the build writes them.
#include "engine/frame/build.h"

#include <cstdio>

namespace krel {

void Report(const char* line) {
    if (const auto report = ThisBuild().report) {
        report(line);
        return;
    }
    std::fprintf(stderr, "KestrelLib: %s\n", line ? line : "");
}

} // namespace krel
