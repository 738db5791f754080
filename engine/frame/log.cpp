// The engine log: plain lines ending in CR LF, rewritten at each start. Its failures never end
// the process: a file that cannot be created or written switches logging off for the run.
// KREL_LOG=stderr copies every line to standard error as well, also before the file exists.
#include "engine/frame/log.h"

#include "engine/frame/frame.h"
#include "engine/frame/load_log.h"
#include "engine/platform/platform.h"
#include "kestrel.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace krel::log {
namespace {

std::string g_path;
std::FILE* g_file = nullptr;
bool g_failed = false; // logging switched off after an error

// A failed load logs its line on the thread that loads, which need not be the application
// thread: lines are written one at a time.
std::atomic_flag g_writing = ATOMIC_FLAG_INIT;
struct OneWriter {
    OneWriter() {
        while (g_writing.test_and_set(std::memory_order_acquire))
            g_writing.wait(true, std::memory_order_relaxed);
    }
    ~OneWriter() {
        g_writing.clear(std::memory_order_release);
        g_writing.notify_one();
    }
    OneWriter(const OneWriter&) = delete;
    OneWriter& operator=(const OneWriter&) = delete;
};

void Fail(const char* what) {
    std::fprintf(stderr, "KestrelLib: cannot %s log file %s (%s); logging is off\n", what,
                 g_path.c_str(), std::strerror(errno));
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    g_failed = true;
}

// Appends one line; the caller holds the one writer's turn, so lines from the application
// thread, a loading thread and timer threads never interleave.
void WriteLine(const char* text, bool openFile, bool closeFile) {
    if (g_failed || g_path.empty()) return;
    // A line written while the file is closed is appended all the same.
    bool transient = false;
    if (!g_file) {
        g_file = std::fopen(g_path.c_str(), "ab");
        if (!g_file) return Fail("open");
        transient = !openFile;
    }
    const char* line = text ? text : "";
    if (std::fputs(line, g_file) < 0 || std::fputs("\r\n", g_file) < 0) return Fail("write");
    if (closeFile || transient) {
        int rc = std::fclose(g_file);
        g_file = nullptr;
        if (rc != 0) return Fail("write");
    }
}

} // namespace

std::string PathFor(const std::string& executablePath) {
    size_t cut = executablePath.find_last_of("/\\:");
    std::string dir = cut == std::string::npos ? std::string() : executablePath.substr(0, cut + 1);
    return dir + "krel.log";
}

bool Writing() {
    return !HasOption(optNoLog) && !g_failed && !g_path.empty();
}

const std::string& Path() {
    return g_path;
}

void OpenLog() {
    if (HasOption(optNoLog)) return;
    {
        const OneWriter one;
        if (g_file) std::fclose(g_file);
        g_file = nullptr;
        g_failed = false;
        g_path = PathFor(plat::ExecutablePath());
        std::FILE* f = std::fopen(g_path.c_str(), "wb");
        if (!f) return Fail("create");
        if (std::fclose(f) != 0) return Fail("create");
    }
    int major = 0, minor = 0;
    plat::KernelVersion(major, minor);
    char version[64];
    std::snprintf(version, sizeof version, "WinVer=%d.%d", major, minor);
    Write("KestrelLib v0.8.1", true, false);
    Write("*****************", false, false);
    Write(version, false, false);
    Write("", false, true); // no service-pack text on this platform
}

void Write(const char* text, bool openFile, bool closeFile) {
    if (HasOption(optNoLog)) return;
    const OneWriter one;
    Mirror(text);
    WriteLine(text, openFile, closeFile);
}

} // namespace krel::log

extern "C" KREL_API void krelWriteLogString(const char* Text, uint8_t OpenFile, uint8_t CloseFile) {
    krel::log::Write(Text, OpenFile != 0, CloseFile != 0);
}
