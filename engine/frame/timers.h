// The four timer slots, each served by a thread of its own.
#pragma once

#include <cstdint>

namespace krel::timers {

// krelAddTimer: takes the first free slot for `proc` (a TTimer_proc or the inputs callback)
// and starts its thread; the slot's index, or -1 when none is free or no thread could start.
int32_t Add(bool synchronous, void* proc, uint32_t interval);
// Runs the callbacks of pending slots on the render thread (only while TimerPending is set).
void ServePending();
// Marks every slot inactive and wakes their threads, which then end.
void StopAll();
// Puts every slot's LastCall back to 0, as at load (a fresh start of the engine).
void ResetTimes();
// Waits for every timer thread that was started to end (after StopAll). A thread that calls
// it does not wait for itself.
void JoinAll();
// Arranges once that every timer thread is stopped and joined when the library is unloaded or
// the process exits, and that on unload the window system then goes down with the library.
// Called at start-up before the window system starts, and when a timer is added.
void EndWithTheLibrary();

// A timer as seen by the thread that serves it: its slot, the slot's generation when it was
// started, and its settings. A slot that is deleted and taken again gets a new generation, so
// the old thread ends on waking instead of serving the new timer.
struct SlotTicket {
    int slot;
    uint32_t generation;
    void* callback;
    uint32_t interval;
    bool synchronous;
};
// True while the ticket's timer is still the slot's active timer.
bool StillActive(const SlotTicket& t);
uint32_t Interval(const SlotTicket& t);
void* Callback(const SlotTicket& t);
// Sleeps the timer's interval, or less when the timer is stopped meanwhile.
void Sleep(const SlotTicket& t);
// Marks the slot's callback due at the start of the next frame.
void MarkPending(const SlotTicket& t);
// Frees the slot as its thread ends (only if the ticket's timer still holds it).
void Release(const SlotTicket& t);

} // namespace krel::timers
