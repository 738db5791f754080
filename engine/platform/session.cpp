// Recording and replaying a run's input (session.h). The pump and the input thread both reach
// here, so the state sits under one lock; the frame counter is an atomic the frame sets.
#include "engine/platform/session.h"

#include "engine/platform/session_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace krel::plat::session {
namespace {

enum class Mode { Off, Record, Replay };

std::mutex g_lock;
std::atomic<Mode> g_mode{Mode::Off};
std::atomic<uint32_t> g_frame{0};

// Recording. The file on disk is a complete session after every item: each write puts the new
// items and an end item for them at g_end, where the previous end item began. A program that
// dies in the middle of a run (a crash, a kill) leaves a recording that replays up to its last
// item.
int g_fd = -1;
uint64_t g_end = 0; // where the end item begins
SessionWriter* g_writer = nullptr;
bool g_haveKeys = false, g_haveJoystick = false, g_havePointer = false;
uint8_t g_lastKeys[256];
DIJOYSTATE2 g_lastJoystick;
bool g_lastPointerKnown = false;
int g_lastPointerX = 0, g_lastPointerY = 0;

// Replaying.
Session g_session;
size_t g_nextDue = 0; // next message or key state item
// Items of each polled kind, and how many of them are due so far.
struct Track {
    std::vector<uint32_t> items;
    size_t due = 0;
    void Advance(uint32_t frame) {
        while (due < items.size() && g_session.items[items[due]].frame <= frame)
            ++due;
    }
    const SessionItem* Latest() const {
        return due == 0 ? nullptr : &g_session.items[items[due - 1]];
    }
};
Track g_deviceKeys, g_joystick, g_pointer;
Track g_mouse; // consumed one by one: `due` counts those handed over
uint32_t g_lastFrame = 0;

// Writes all of `bytes` at `offset`; false on an error (a full disk).
bool WriteAt(const std::vector<uint8_t>& bytes, uint64_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            pwrite(g_fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void CloseRecording() {
    if (g_fd >= 0) close(g_fd);
    g_fd = -1;
}

// Writes the items not yet written and, unless the writer has finished, an end item after them.
void WritePending() {
    if (!g_writer) return;
    std::vector<uint8_t> bytes = g_writer->Take();
    if (g_fd < 0) return; // the file failed: nothing is kept for it
    const size_t items = bytes.size();
    if (!g_writer->Finished()) {
        const std::vector<uint8_t> end = g_writer->EndOfTaken();
        bytes.insert(bytes.end(), end.begin(), end.end());
    }
    if (!WriteAt(bytes, g_end)) {
        // A full disk: the file is left as the last complete write made it, or cut short.
        CloseRecording();
        return;
    }
    g_end += items;
}

void StopLocked() {
    if (g_mode == Mode::Record) {
        if (g_writer) {
            g_writer->Finish();
            WritePending(); // over the last end item, which is no longer than what replaces it
        }
        CloseRecording();
        delete g_writer;
        g_writer = nullptr;
    }
    g_session = Session{};
    g_deviceKeys = g_joystick = g_pointer = g_mouse = Track{};
    g_nextDue = 0;
    g_mode = Mode::Off;
}

// A recording still open when the process ends is completed, so that it can be replayed.
struct StopAtExit {
    ~StopAtExit() { Stop(); }
} g_stopAtExit;

} // namespace

bool StartRecording(const char* path, uint32_t fixedStep, std::string& why) {
    std::lock_guard<std::mutex> lock(g_lock);
    StopLocked();
    // Without waiting for a reader when the path is a pipe: only a regular file can be written
    // over in place.
    g_fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (g_fd < 0) {
        why = std::string("cannot create the file (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat st;
    if (fstat(g_fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(g_fd, 0) != 0) {
        why = "not a regular file that can be written";
        CloseRecording();
        return false;
    }
    g_end = 0;
    g_writer = new SessionWriter(fixedStep);
    g_haveKeys = g_haveJoystick = g_havePointer = false;
    g_frame = 0;
    g_mode = Mode::Record;
    WritePending(); // the header at once: from the start the file is a session without items
    return true;
}

bool StartReplay(const char* path, std::string& why, uint32_t& recordedStep) {
    std::lock_guard<std::mutex> lock(g_lock);
    StopLocked();
    const int32_t handle = OpenFileExclusive(path);
    if (handle < 0) {
        why = "cannot open the file";
        return false;
    }
    std::vector<uint8_t> bytes;
    const bool read = ReadWholeFile(handle, bytes, kMaxSessionFileBytes + 1);
    CloseFile(handle);
    if (!read) {
        why = "cannot read the file";
        return false;
    }
    if (!ParseSession(bytes.data(), bytes.size(), g_session, why)) return false;
    for (uint32_t i = 0; i < g_session.items.size(); ++i) {
        switch (g_session.items[i].kind) {
        case SessionItemKind::DeviceKeys:
            g_deviceKeys.items.push_back(i);
            break;
        case SessionItemKind::Joystick:
            g_joystick.items.push_back(i);
            break;
        case SessionItemKind::Pointer:
            g_pointer.items.push_back(i);
            break;
        case SessionItemKind::MouseEvent:
            g_mouse.items.push_back(i);
            break;
        default:
            break;
        }
    }
    g_lastFrame = g_session.items.empty() ? 0 : g_session.items.back().frame;
    recordedStep = g_session.fixedStep;
    g_frame = 0;
    g_mode = Mode::Replay;
    return true;
}

void Stop() {
    std::lock_guard<std::mutex> lock(g_lock);
    StopLocked();
}

bool Recording() {
    return g_mode.load(std::memory_order_relaxed) == Mode::Record;
}
bool Replaying() {
    return g_mode.load(std::memory_order_relaxed) == Mode::Replay;
}

void SetFrame(uint32_t framesDrawn) {
    g_frame = framesDrawn;
}

bool ReplayExhausted() {
    return Replaying() && g_frame.load() > g_lastFrame;
}

uint32_t ReplayLastFrame() {
    return g_lastFrame;
}

// ---- Recording ---------------------------------------------------------------------------------

void RecordMessage(uint32_t msg, int32_t wparam, int32_t lparam) {
    if (!Recording()) return;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_writer) return;
    g_writer->Message(g_frame, msg, wparam, lparam);
    WritePending();
}

void RecordKeyState(int vk, uint8_t state, bool pressed) {
    if (!Recording() || vk <= 0 || vk > 255) return;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_writer) return;
    g_writer->KeyState(g_frame, uint8_t(vk), state, pressed);
    WritePending();
}

void RecordDeviceKeys(const uint8_t keys[256]) {
    if (!Recording()) return;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_writer || (g_haveKeys && std::memcmp(keys, g_lastKeys, 256) == 0)) return;
    std::memcpy(g_lastKeys, keys, 256);
    g_haveKeys = true;
    g_writer->DeviceKeys(g_frame, keys);
    WritePending();
}

void RecordMouseEvent(const MouseEvent& e) {
    if (!Recording()) return;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_writer) return;
    g_writer->MouseEvent(g_frame, uint8_t(e.object), e.value);
    WritePending();
}

void RecordJoystick(const DIJOYSTATE2& state) {
    if (!Recording()) return;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_writer || (g_haveJoystick && std::memcmp(&state, &g_lastJoystick, sizeof state) == 0))
        return;
    g_lastJoystick = state;
    g_haveJoystick = true;
    g_writer->Joystick(g_frame, state);
    WritePending();
}

void RecordPointer(bool known, int x, int y) {
    if (!Recording()) return;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!known) x = y = 0;
    if (!g_writer || (g_havePointer && known == g_lastPointerKnown && x == g_lastPointerX &&
                      y == g_lastPointerY))
        return;
    g_havePointer = true;
    g_lastPointerKnown = known;
    g_lastPointerX = x;
    g_lastPointerY = y;
    g_writer->Pointer(g_frame, known, x, y);
    WritePending();
}

// ---- Replaying ---------------------------------------------------------------------------------

void ReplayDue(void (*message)(uint32_t msg, int32_t wparam, int32_t lparam),
               void (*keyState)(int vk, uint8_t state, bool pressed)) {
    if (!Replaying()) return;
    // Handed over outside the lock: the receivers take locks of their own.
    struct Due {
        SessionItemKind kind;
        uint32_t a, b, c;
    };
    Due due[64];
    for (;;) {
        size_t n = 0;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            const uint32_t frame = g_frame;
            while (n < 64 && g_nextDue < g_session.items.size() &&
                   g_session.items[g_nextDue].frame <= frame) {
                const SessionItem& i = g_session.items[g_nextDue++];
                if (i.kind == SessionItemKind::Message || i.kind == SessionItemKind::KeyState)
                    due[n++] = Due{i.kind, i.a, i.b, i.c};
            }
            if (n == 0 &&
                (g_nextDue >= g_session.items.size() || g_session.items[g_nextDue].frame > frame))
                return;
        }
        for (size_t k = 0; k < n; ++k) {
            if (due[k].kind == SessionItemKind::Message)
                message(due[k].a, int32_t(due[k].b), int32_t(due[k].c));
            else
                keyState(int(due[k].a), uint8_t(due[k].b), due[k].c != 0);
        }
    }
}

void ReplayDeviceKeys(uint8_t keys[256]) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_deviceKeys.Advance(g_frame);
    if (const SessionItem* i = g_deviceKeys.Latest())
        std::memcpy(keys, g_session.deviceKeys[i->a].data(), 256);
    else
        std::memset(keys, 0, 256);
}

bool ReplayMouseEvent(MouseEvent& e) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_mouse.due >= g_mouse.items.size()) return false;
    const SessionItem& i = g_session.items[g_mouse.items[g_mouse.due]];
    if (i.frame > g_frame) return false;
    ++g_mouse.due;
    e = MouseEvent{MouseObject(i.a), i.b};
    return true;
}

bool ReplayHasJoystick() {
    std::lock_guard<std::mutex> lock(g_lock);
    return !g_joystick.items.empty();
}

void ReplayJoystick(DIJOYSTATE2& state) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_joystick.Advance(g_frame);
    if (const SessionItem* i = g_joystick.Latest()) {
        state = g_session.joysticks[i->a];
    } else {
        state = DIJOYSTATE2{};
        for (uint32_t& pov : state.rgdwPOV)
            pov = 0xFFFFFFFFu;
    }
}

bool ReplayedPointer(int& x, int& y) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_pointer.Advance(g_frame);
    const SessionItem* i = g_pointer.Latest();
    if (!i || i->a == 0) return false;
    x = int32_t(i->b);
    y = int32_t(i->c);
    return true;
}

} // namespace krel::plat::session
