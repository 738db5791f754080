// Timers: four slots, each served by a thread that sleeps for the slot's interval and then
// calls the procedure (asynchronous) or marks it due for the next frame (synchronous). The
// input thread is a timer too. Slots and threads share only atomic flags. A stopped timer's
// thread wakes at once and is joined at teardown (or when its slot is taken again, or at
// process exit), so no engine thread outlives the engine.
#include "engine/frame/timers.h"

#include "engine/frame/build.h"
#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "kestrel_types.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

namespace krel::timers {
namespace {

// A slot's generation and Active flag live in one word, so that taking, deleting and freeing
// a slot are single atomic steps: generation << 1 | active.
struct TimerSlot {
    std::atomic<uint64_t> state{0};
    std::atomic<void*> callback{nullptr};
    std::atomic<bool> pending{false};
    std::atomic<uint32_t> lastCall{0};          // EngineTime at the end of the previous call
    std::atomic<plat::Thread*> thread{nullptr}; // the slot's last thread, until joined
};

std::array<TimerSlot, 4> g_slots;

// TTimer_proc and TInputs_proc of either build.
using TimerProc = void (*)(uint32_t elapsed);

// The time base of elapsed times (the build's rules).
uint32_t TimerClock() {
    return ThisBuild().rules.timersOnTickCount ? plat::TickCount() : EngineTime();
}

constexpr uint64_t kActive = 1;
uint64_t ActiveState(uint32_t generation) {
    return (uint64_t(generation) << 1) | kActive;
}

struct ThreadStart {
    SlotTicket ticket;
    bool inputThread;
};

void TimerThread(SlotTicket t) {
    TimerSlot& s = g_slots[size_t(t.slot)];
    if (t.callback != nullptr) {
        while (StillActive(t)) {
            Sleep(t);
            if (!StillActive(t)) break;
            if (t.synchronous) {
                MarkPending(t);
            } else {
                const uint32_t now = TimerClock();
                reinterpret_cast<TimerProc>(t.callback)(now - s.lastCall.load());
                s.lastCall = ThisBuild().rules.timersOnTickCount ? now : EngineTime();
            }
        }
    }
    Release(t);
}

void ThreadEntry(void* arg) {
    ThreadStart start = *static_cast<ThreadStart*>(arg);
    delete static_cast<ThreadStart*>(arg);
    if (start.inputThread)
        input::RunInputThread(start.ticket);
    else
        TimerThread(start.ticket);
}

void JoinSlot(TimerSlot& s) {
    plat::JoinThread(s.thread.exchange(nullptr));
}

// Set while the library is being unloaded: its fini functions run before the destructors of
// function-local statics then, and after them when the process exits.
bool g_unloading = false;
__attribute__((destructor)) void MarkUnloading() {
    g_unloading = true;
}

// Destroyed when the library is unloaded or at exit: a program that ends without tearing the
// engine down still ends its timer threads first. When the library is unloaded the window
// system goes down too, so that nothing of it stays installed in Xlib and SDL's state and
// display connection do not stay behind. At exit the process's end takes them (closing the
// connection then would take the GL driver down after its own exit handlers ran).
struct EndAtExit {
    ~EndAtExit() {
        StopAll();
        JoinAll();
        if (g_unloading) plat::StopWindowSystem();
    }
};

} // namespace

void EndWithTheLibrary() {
    static const EndAtExit endAtExit;
    (void)endAtExit;
}

bool StillActive(const SlotTicket& t) {
    return g_slots[size_t(t.slot)].state.load() == ActiveState(t.generation);
}
uint32_t Interval(const SlotTicket& t) {
    return t.interval;
}
void* Callback(const SlotTicket& t) {
    return t.callback;
}

void MarkPending(const SlotTicket& t) {
    g_slots[size_t(t.slot)].pending = true;
    Frame().timerPending = true;
}

void Sleep(const SlotTicket& t) {
    plat::SleepWhile(g_slots[size_t(t.slot)].state, ActiveState(t.generation), t.interval);
}

void Release(const SlotTicket& t) {
    // Only the thread of the slot's current timer may free it.
    uint64_t expected = ActiveState(t.generation);
    g_slots[size_t(t.slot)].state.compare_exchange_strong(expected, expected & ~kActive);
}

void ServePending() {
    // Flags are cleared before their callbacks run: a timer that fires again meanwhile sets them
    // again and is served at the next frame instead of being lost.
    Frame().timerPending = false;
    for (TimerSlot& s : g_slots) {
        if (!s.pending.exchange(false)) continue;
        void* cb = s.callback.load();
        const bool inputs = cb != nullptr && cb == Frame().callbacks[2];
        // Fresh virtual-key states for the call, unless the build serves it without.
        if (inputs) input::BeginInputsCall(ThisBuild().rules.keysBeforeInputsCall);
        const uint32_t now = TimerClock();
        if (cb) {
            reinterpret_cast<TimerProc>(cb)(now - s.lastCall.load());
            gl::Forget(); // the procedure may have changed GL state
        }
        if (inputs) input::EndInputsCall();
        s.lastCall = now;
    }
}

void StopAll() {
    for (TimerSlot& s : g_slots) {
        s.state.fetch_and(~kActive);
        s.pending = false; // nothing of a stopped timer is served later
    }
    plat::WakeSleepers();
}

void ResetTimes() {
    for (TimerSlot& s : g_slots)
        s.lastCall = 0;
}

void JoinAll() {
    for (TimerSlot& s : g_slots)
        JoinSlot(s);
}

int32_t Add(bool synchronous, void* proc, uint32_t interval) {
    for (size_t i = 0; i < g_slots.size(); ++i) {
        TimerSlot& s = g_slots[i];
        uint64_t state = s.state.load();
        if (state & kActive) continue;
        const uint32_t generation = uint32_t(state >> 1) + 1;
        // Taken by another thread in the meantime: look further.
        if (!s.state.compare_exchange_strong(state, ActiveState(generation))) continue;
        EndWithTheLibrary();
        JoinSlot(s); // the slot's previous thread, stopped and woken already
        s.callback = proc;
        const SlotTicket ticket{int(i), generation, proc, interval, synchronous};
        auto* start = new (std::nothrow) ThreadStart{ticket, proc == Frame().callbacks[2]};
        plat::Thread* thread = start ? plat::StartThread(ThreadEntry, start) : nullptr;
        if (!thread) {
            // No thread could be started: the slot is not in use.
            delete start;
            Release(ticket);
            return -1;
        }
        s.thread = thread;
        return int32_t(i);
    }
    return -1;
}

} // namespace krel::timers

using namespace krel;

extern "C" {

KREL_API int32_t krelAddTimer(uint8_t Synchronous, void (*Proc)(uint32_t), uint32_t Interval) {
    return timers::Add(Synchronous != 0, reinterpret_cast<void*>(Proc), Interval);
}

KREL_API void krelDeleteTimer(int32_t Index) {
    if (Index < 0 || Index > 3) return;
    timers::g_slots[size_t(Index)].state.fetch_and(~timers::kActive);
    krel::plat::WakeSleepers();
}

} // extern "C"
