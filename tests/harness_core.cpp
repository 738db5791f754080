// Helpers of the engine tests that serve both builds of the library.
#include "harness_core.h"

#include "engine/frame/frame.h"
#include "engine/platform/platform.h"
#include "engine/platform/testhooks.h"

#include <GL/gl.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

// The frame of whichever build the test links.
extern "C" void krelRender(void);

namespace krel::testing {
namespace {

// Atomic, so another thread may read the clock while the test moves it.
std::atomic<uint32_t> g_ticks{0};
uint32_t FakeTicks() {
    return g_ticks.load();
}

// Appends the value high byte first, as PNG wants it: 160 becomes 00 00 00 A0.
void PutU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((v >> shift) & 0xFF));
}

// The length counts the data alone, but the checksum covers type and data. IEND, with no data, has
// length 0 and a checksum over its four letters.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Carries the frame from CaptureProc, which can return nothing, to RenderAndCapture.
Image g_captured;
void CaptureProc(uint8_t) {
    g_captured = ReadBackBuffer();
}

} // namespace

void UseTestClock(uint32_t start) {
    // The start value is set before the source is installed, so no reading through it sees an
    // older tick count.
    g_ticks = start;
    plat::test::SetTickSource(FakeTicks);
}
void SetTicks(uint32_t ticks) {
    g_ticks = ticks;
}
void AdvanceTicks(uint32_t ms) {
    g_ticks += ms;
}
uint32_t Ticks() {
    return g_ticks.load();
}
void UseRealClock() {
    plat::test::SetTickSource(nullptr);
}

uint32_t Image::At(int x, int y) const {
    // Outside the image the answer has its top byte set, which no real pixel has; PixelIs relies
    // on this to tell a miss from white.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

Image ReadBackBuffer() {
    int w = 0, h = 0;
    plat::GetClientSize(w, h);
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(size_t(w) * h * 4, 0);
    std::vector<uint8_t> raw(img.rgba.size());
    glReadBuffer(GL_BACK); // RGBA rows need no alignment setting
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // The rows are turned over: in a window 120 pixels high, image row 0 is GL row 119.
    for (int y = 0; y < h; ++y) // GL rows start at the bottom
        std::memcpy(&img.rgba[size_t(y) * w * 4], &raw[size_t(h - 1 - y) * w * 4], size_t(w) * 4);
    return img;
}

Image RenderAndCapture() {
    // The engine keeps the callbacks; swap ours in for one frame.
    void*& slot = Frame().callbacks[1];
    void* saved = slot;
    // Cleared first, so if the callback does not run, the result is an empty image and not the
    // frame of an earlier call.
    g_captured = Image{};
    slot = reinterpret_cast<void*>(CaptureProc);
    krelRender();
    slot = saved;
    return g_captured;
}

bool SavePng(const std::string& path, const Image& image) {
    std::string raw;
    for (int y = 0; y < image.height; ++y) {
        // Each PNG row starts with a filter byte, 0 for unfiltered, so a row takes width * 4 + 1
        // bytes.
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(&image.rgba[size_t(y) * image.width * 4]),
                   size_t(image.width) * 4);
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                 reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size())) != Z_OK)
        return false;
    // compressBound gave an upper limit; compress has put the real length in size, and the rest
    // must not reach the IDAT chunk.
    packed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    PutU32(ihdr, uint32_t(image.width));
    PutU32(ihdr, uint32_t(image.height));
    // Eight bits a channel, RGBA, standard compression and filtering, no interlacing. The length 5
    // is given because a plain C string would end at the first zero byte.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    std::ofstream f(path, std::ios::binary);
    f << png;
    return bool(f);
}

bool PixelIs(const Image& image, int x, int y, uint32_t rgb, int tolerance, const char* name) {
    const uint32_t got = image.At(x, y);
    // Tested apart, since the loop looks at the low 24 bits alone and would take a point outside
    // the image for white. The tolerance is inclusive and per channel: FE0102 passes for FF0000
    // with 2 but not with 1.
    bool ok = got != 0xFFFFFFFF;
    for (int shift = 0; ok && shift <= 16; shift += 8) {
        int a = int((got >> shift) & 0xFF), b = int((rgb >> shift) & 0xFF);
        ok = std::abs(a - b) <= tolerance;
    }
    if (!ok) {
        std::fprintf(stderr, "pixel (%d,%d) is %06X, expected %06X +-%d; frame saved as %s.png\n",
                     x, y, got, rgb, tolerance, name);
        SavePng(std::string(name) + ".png", image);
    }
    return ok;
}

bool PumpMessages() {
    plat::Message m;
    while (plat::PeekMessage()) {
        // Quit ends the loop at once; messages behind it stay in the queue.
        if (!plat::GetMessage(m)) return true;
        plat::DispatchMessage(m);
    }
    return false;
}

bool Deliver(uint32_t msg, int32_t wparam, int32_t lparam) {
    plat::test::InjectMessage(msg, wparam, lparam);
    return PumpMessages();
}

void Settle() {
    for (int i = 0; i < 5; ++i) {
        PumpMessages();
        plat::Sleep(10);
    }
    // Takes what arrived during the last sleep.
    PumpMessages();
}

// Writes an 18-byte header with the size low byte first (300 becomes 2C 01), so width and height
// must fit 16 bits. Pixels are stored as BGRA. Their number is not compared with the size, and an
// incomplete pixel at the end is dropped.
std::vector<uint8_t> TgaFile(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = uint8_t(width);
    out[13] = uint8_t(width >> 8);
    out[14] = uint8_t(height);
    out[15] = uint8_t(height >> 8);
    out[16] = 32;
    out[17] = 8;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        out.insert(out.end(), {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
    return out;
}

std::string DataPath(const std::string& name) {
    const char* dir = std::getenv("KREL_TEST_DATA");
    return std::string(dir ? dir : "tests/data") + "/" + name;
}

} // namespace krel::testing

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace krel::testing {
namespace {
// Opened by the first helper that needs it and then shared, so the windows made here belong to a
// connection apart from the engine's.
Display* g_hostDisplay = nullptr;
}

uint32_t CreateHostWindow(int width, int height) {
    if (!g_hostDisplay) g_hostDisplay = XOpenDisplay(nullptr);
    if (!g_hostDisplay) return 0;
    Window w = XCreateSimpleWindow(g_hostDisplay, DefaultRootWindow(g_hostDisplay), 0, 0,
                                   unsigned(width), unsigned(height), 0, 0, 0);
    XMapWindow(g_hostDisplay, w);
    // Waits until the server has handled the requests, so the window exists before its id is used
    // on another connection.
    XSync(g_hostDisplay, False);
    return uint32_t(w);
}

void DestroyHostWindow(uint32_t window) {
    if (!g_hostDisplay) return;
    XDestroyWindow(g_hostDisplay, Window(window));
    XSync(g_hostDisplay, False);
}

bool WaitForInputFocus(uint32_t window, int limitMs) {
    if (!g_hostDisplay) g_hostDisplay = XOpenDisplay(nullptr);
    if (!g_hostDisplay) return false;
    // Checks before it sleeps, so a limit of 0 still gives one look. Only the sleeps are counted;
    // the real wait can be somewhat longer.
    for (int waited = 0;; waited += 2) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(g_hostDisplay, &focus, &revert);
        if (focus == Window(window)) return true;
        if (waited >= limitMs) return false;
        usleep(2000);
    }
}

BusyProcesses::BusyProcesses(int count) {
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Linux sends this signal when the thread that forked ends, so the object should be
            // made on a thread that lives as long as it does. The child stays in the loop below
            // and never returns into the test.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        // A failed fork gives -1, which must stay out of the list: kill(-1) would signal every
        // process the user may signal. The load is then smaller than asked for.
        if (pid > 0) pids_.push_back(pid);
    }
}

BusyProcesses::~BusyProcesses() {
    for (int pid : pids_) {
        kill(pid, SIGKILL);
        // Collects the killed child, which would otherwise stay as a zombie until the test process
        // ends.
        waitpid(pid, nullptr, 0);
    }
}

bool QueryWindow(uint32_t window, WindowGeometry& out) {
    if (!g_hostDisplay) g_hostDisplay = XOpenDisplay(nullptr);
    if (!g_hostDisplay) return false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(g_hostDisplay, Window(window), &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(g_hostDisplay, Window(window), &attrs)) return false;
    // The result is filled in once both queries have succeeded, so a failure leaves the caller's
    // record as it was.
    out.parent = uint32_t(parent);
    out.x = attrs.x;
    out.y = attrs.y;
    out.width = attrs.width;
    out.height = attrs.height;
    return true;
}

} // namespace krel::testing
