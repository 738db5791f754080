// Timers: four slots, each served by a detached thread that sleeps for the slot's interval and
// then calls the procedure (asynchronous) or marks it due for the next frame (synchronous).
// The input thread is a timer too. Slots and threads share only atomic flags.
#include "engine/frame/timers.h"

#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"

#include <array>
#include <atomic>

namespace krel::timers {
namespace {

struct TimerSlot {
    std::atomic<void*> callback{nullptr};
    std::atomic<bool> synchronous{false};
    std::atomic<bool> active{false};
    std::atomic<bool> pending{false};
    std::atomic<uint32_t> interval{0};
    std::atomic<uint32_t> lastCall{0}; // EngineTime at the end of the previous call
    std::atomic<uint32_t> generation{0};
};

std::array<TimerSlot, 4> g_slots;

struct ThreadStart {
    SlotTicket ticket;
    bool inputThread;
};

void TimerThread(SlotTicket t) {
    TimerSlot& s = g_slots[size_t(t.slot)];
    if (Callback(t) != nullptr) {
        while (StillActive(t)) {
            plat::Sleep(Interval(t));
            if (!StillActive(t)) break;
            if (s.synchronous) {
                MarkPending(t);
            } else {
                auto proc = reinterpret_cast<TTimer_proc>(Callback(t));
                proc(EngineTime() - s.lastCall.load());
                s.lastCall = EngineTime();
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

} // namespace

bool StillActive(const SlotTicket& t) {
    const TimerSlot& s = g_slots[size_t(t.slot)];
    return s.active.load() && s.generation.load() == t.generation;
}
uint32_t Interval(const SlotTicket& t) {
    return g_slots[size_t(t.slot)].interval.load();
}
void* Callback(const SlotTicket& t) {
    return g_slots[size_t(t.slot)].callback.load();
}

void MarkPending(const SlotTicket& t) {
    g_slots[size_t(t.slot)].pending = true;
    Frame().timerPending = true;
}

void Release(const SlotTicket& t) {
    TimerSlot& s = g_slots[size_t(t.slot)];
    // Only the thread of the slot's current timer may free it.
    uint32_t gen = t.generation;
    if (s.generation.load() == gen) s.active = false;
}

void ServePending() {
    for (TimerSlot& s : g_slots) {
        if (!s.pending.load()) continue;
        void* cb = s.callback.load();
        const bool inputs = cb != nullptr && cb == Frame().callbacks[2];
        if (inputs) input::BeginInputsCall(); // fresh virtual-key states for the call
        if (cb) reinterpret_cast<TTimer_proc>(cb)(EngineTime() - s.lastCall.load());
        if (inputs) input::EndInputsCall();
        s.lastCall = EngineTime();
        s.pending = false;
    }
    Frame().timerPending = false;
}

void StopAll() {
    for (TimerSlot& s : g_slots)
        s.active = false;
}

} // namespace krel::timers

using namespace krel;

extern "C" {

KREL_API int32_t krelAddTimer(uint8_t Synchronous, TTimer_proc Proc, uint32_t Interval) {
    for (size_t i = 0; i < timers::g_slots.size(); ++i) {
        timers::TimerSlot& s = timers::g_slots[i];
        if (s.active.load()) continue;
        s.interval = Interval;
        s.callback = reinterpret_cast<void*>(Proc);
        s.synchronous = Synchronous != 0;
        uint32_t gen = s.generation.load() + 1;
        s.generation = gen;
        s.active = true;
        const bool inputThread = reinterpret_cast<void*>(Proc) == Frame().callbacks[2];
        auto* start = new timers::ThreadStart{timers::SlotTicket{int(i), gen}, inputThread};
        if (!plat::StartThread(timers::ThreadEntry, start)) {
            // No thread could be started: the slot is not in use.
            delete start;
            s.active = false;
            return -1;
        }
        return int32_t(i);
    }
    return -1;
}

KREL_API void krelDeleteTimer(int32_t Index) {
    if (Index < 0 || Index > 3) return;
    timers::g_slots[size_t(Index)].active = false;
}

} // extern "C"
