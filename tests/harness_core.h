// Helpers of the engine tests that serve both builds of the library: a controlled clock, frame
// read-back with image dumps of failed rendering checks, message injection, test data and a
// host application's window.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace krel::testing {

// Makes 32 records of `gone` and deletes them, then makes records of `other` until one sits in
// the block of one of those: that record, or nil when the allocator reused none of them. `Kind`
// has make() and remove(record).
template <class Kind>
void* RecordInDeletedBlock(const Kind& gone, const Kind& other) {
    std::vector<void*> made;
    for (int i = 0; i < 32; ++i)
        made.push_back(gone.make());
    for (void* r : made)
        gone.remove(r);
    for (int i = 0; i < 64; ++i)
        if (void* r = other.make(); std::find(made.begin(), made.end(), r) != made.end()) return r;
    return nullptr;
}

// The tick count the engine sees while a test clock is installed.
void UseTestClock(uint32_t start = 100000);
void SetTicks(uint32_t ticks);
void AdvanceTicks(uint32_t ms);
uint32_t Ticks();
// Back to the real monotonic clock.
void UseRealClock();

// An RGBA image read back from the frame buffer, row 0 at the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint32_t At(int x, int y) const; // 0xRRGGBB of a pixel, x/y from the top left
};

// Reads the whole back buffer (call from a render callback or right after drawing).
Image ReadBackBuffer();
// Draws one frame of the current out port and returns what it drew (read before the swap).
// Keeps the application's render callback and restores it afterwards.
Image RenderAndCapture();
// Writes an image as PNG.
bool SavePng(const std::string& path, const Image& image);
// True when every channel of the pixel is within `tolerance` of `rgb` (0xRRGGBB); on failure
// the frame is saved next to the test log as <name>.png.
bool PixelIs(const Image& image, int x, int y, uint32_t rgb, int tolerance, const char* name);

// Dispatches every waiting message, as the main loop does before it draws. True when the quit
// message was taken.
bool PumpMessages();
// Delivers a window-system message and dispatches everything waiting; true on quit.
bool Deliver(uint32_t msg, int32_t wparam, int32_t lparam);
// Dispatches messages for a little while (real time), so that the window system's answers to
// start-up have arrived.
void Settle();

// An uncompressed 32-bit TGA file (type 2, rows bottom first) of width x height RGBA pixels
// given bottom row first.
std::vector<uint8_t> TgaFile(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

// Path of a file in the test data directory.
std::string DataPath(const std::string& name);

// A host application's own X11 window (for embedded start-up), on a display connection of its
// own. Returns the window id, 0 on failure.
uint32_t CreateHostWindow(int width, int height);
void DestroyHostWindow(uint32_t window);
// Parent and geometry of an X11 window as the X server sees it; false when unknown.
struct WindowGeometry {
    uint32_t parent = 0;
    int x = 0, y = 0, width = 0, height = 0;
};
bool QueryWindow(uint32_t window, WindowGeometry& out);
// Waits, without dispatching any of the engine's messages, until the X server gives the
// keyboard focus to `window`; false when it has not after `limitMs`.
bool WaitForInputFocus(uint32_t window, int limitMs = 5000);

// Load on the machine for the object's lifetime: `count` processes that keep a processor busy.
// They end with the object, and with the test process should it die first.
class BusyProcesses {
public:
    explicit BusyProcesses(int count);
    ~BusyProcesses();
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    std::vector<int> pids_;
};

} // namespace krel::testing
