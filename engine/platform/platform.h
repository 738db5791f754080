// The engine's platform layer: the only code that talks to SDL2, X11 and the operating system.
// Everything above it sees Windows-style messages, virtual-key codes and plain values.
#pragma once

#include "kestrel_types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace krel::plat {

// ---- Window system ---------------------------------------------------------------------------

// Starts the window system once per process (again after a failed start). False when it cannot
// start (no display, or one that cannot be opened), and for the rest of the process once its
// connection to the X server was lost: WindowSystemError then says why.
bool StartWindowSystem();
// Why the last StartWindowSystem failed ("" after a success).
const std::string& WindowSystemError();
// Takes down what StartWindowSystem set up: the window and its context, Xlib's error handler
// and, when the engine started it, SDL with its display connection. For the library's unload,
// once no engine thread runs.
void StopWindowSystem();

// True when the display offers Width x Height as a full-screen mode.
bool TestDisplayMode(int width, int height);
// Makes the next pop-up window switch the display to Width x Height while it is shown. The
// previous mode comes back when the window goes or the process ends.
void SetDisplayMode(int width, int height);

// Creates the engine's top-level window, not yet shown: a borderless pop-up covering the
// display (switched to the mode of SetDisplayMode, if that was asked for just before), or an
// overlapped window with caption and frame at (x, y) whose client area is w x h (a window
// manager adds its frame around it).
// Double clicks are reported. Returns the X11 window id, 0 on failure.
uint32_t CreateTopWindow(int x, int y, int w, int h, const char* caption, bool popup);
// Creates the engine window as a child of the X11 window `parent`, at (x, y) of the parent's
// client area. Returns the X11 window id, 0 on failure.
uint32_t CreateChildWindow(uint32_t parent, int x, int y, int w, int h);
// Whether the engine window reports the second press of a double click as a double-click
// message (the window class's CS_DBLCLKS); otherwise it is an ordinary button-down. On until
// changed.
void SetDoubleClicks(bool report);
// The engine window's X11 id, 0 when there is none.
uint32_t WindowHandle();

enum class ShowMode { Show, Maximized, Normal };
void ShowWindow(ShowMode mode);
void SetTopMost(bool topmost);
// Switches between the borderless pop-up covering the display and the overlapped window.
void SetPopupStyle(bool popup);
// Shows or hides the system mouse cursor over the engine window.
void ShowSystemCursor(bool show);
// Client-area size in pixels (0 x 0 without a window).
void GetClientSize(int& width, int& height);
// Destroys the engine window the way the window system does: the window procedure gets
// WM_DESTROY first, then the window goes.
void DestroyWindow();
// Forgets a window left over from a previous run of the engine (kept after krelExit).
void DiscardWindow();

// ---- OpenGL ----------------------------------------------------------------------------------

// Creates a double-buffered RGBA 8-8-8-8 compatibility context without depth or stencil on the
// engine window and makes it current. False when no context could be made.
bool CreateGLContext();
// Makes no context current and deletes the context; nothing when there is none.
void DeleteGLContext();
bool HasGLContext();
void SwapBuffers();
// The window-system extension list of the current context ("" without one).
const char* WindowSystemExtensions();
// Sets the swap interval of the current context (what GLX swap control offers).
void SetSwapInterval(int interval);
// Entry point of an OpenGL function by name; nullptr when unknown.
void* GetGLProcAddress(const char* name);

// ---- Messages --------------------------------------------------------------------------------

struct Message {
    uint32_t msg;
    int32_t wparam;
    int32_t lparam;
};
using WindowProc = int32_t (*)(uint32_t msg, int32_t wparam, int32_t lparam);

// The procedure that DispatchMessage and the window system's sent messages call.
void SetWindowProc(WindowProc proc);
// Collects the window system's events; true when a message (or the quit message) waits.
bool PeekMessage();
// Takes the next message, waiting for one. False when it is the quit message.
bool GetMessage(Message& out);
// Takes the next waiting message without blocking; false when there is none. The quit message
// stays for GetMessage.
bool PollMessage(Message& out);
// Blocks until a message arrives.
void WaitMessage();
// Queues a message for the engine window; callable from any thread.
void PostMessage(uint32_t msg, int32_t wparam, int32_t lparam);
// Queues the quit message; GetMessage returns false for it once the queue is empty.
void PostQuitMessage();
int32_t DispatchMessage(const Message& m);
// Default handling: WM_CLOSE destroys the window; everything else is answered with 0.
int32_t DefWindowProc(uint32_t msg, int32_t wparam, int32_t lparam);
// Drops queued messages and the quit flag (a fresh start of the engine).
void ResetMessages();

// ---- Keyboard --------------------------------------------------------------------------------

// The window system's key states by virtual-key code: bit 7 down, bit 0 toggled on each press.
void GetKeyboardState(uint8_t keys[256]);
// Bit 15 while down, bit 0 when pressed since the previous query of this key.
int16_t GetAsyncKeyState(int vk);

// ---- Time, threads, system -------------------------------------------------------------------

// Milliseconds from a monotonic clock, 32-bit, wrapping (replaceable by the test hooks).
uint32_t TickCount();
void Sleep(uint32_t ms);
// A thread the engine started; it is joined before the engine lets go of it.
struct Thread;
// Starts a thread running fn(arg); nullptr when none could be started.
Thread* StartThread(void (*fn)(void*), void* arg);
// Waits for the thread to end and frees its handle. Called on the thread itself, it only lets
// the handle go (the thread ends by itself). nullptr is ignored.
void JoinThread(Thread* thread);
// True on a thread that StartThread started (a timer or the input thread).
bool OnEngineThread();
// Sleeps `ms` milliseconds, or less when `word` no longer holds `expected` and WakeSleepers
// was called after the change. True when it woke early.
bool SleepWhile(const std::atomic<uint64_t>& word, uint64_t expected, uint32_t ms);
// Wakes every SleepWhile whose word changed.
void WakeSleepers();
// The executable's path as the system gives it, cut to its first 255 characters.
std::string ExecutablePath();
// Major and minor number of the kernel release.
void KernelVersion(int& major, int& minor);
// A modal error message with an OK button (replaceable by the test hooks).
void MessageBox(const char* text, const char* caption);
// A tone of `frequency` Hz for `ms` milliseconds, or the terminal bell where there is no audio.
void Beep(uint32_t frequency, uint32_t ms);

// ---- Dynamic libraries -----------------------------------------------------------------------

void* LoadLibrary(const char* name);
void* GetProcAddress(void* library, const char* name);
void FreeLibrary(void* library);

// ---- Memory ----------------------------------------------------------------------------------

// Zero-filled memory whose every address fits in 32 bits, for records whose address the
// interface hands out as a LongWord. Nil when there is none to be had; release with FreeLow.
void* AllocateLow(size_t bytes);
void FreeLow(void* block, size_t bytes);

// ---- Input devices ---------------------------------------------------------------------------
// The system keyboard, the system mouse and the first attached joystick, read the way DirectInput
// reads them. The mouse reads the device itself, wherever the pointer is (the X input
// extension's raw events); where the X server lacks them, it falls back to the engine window's
// pointer events. The keyboard's state and that fallback come from the window system's events
// as the pump takes them; a read copies the latest state. A device set and its devices belong
// to the thread that opened it.

struct InputDevices; // one set: the service object and the devices created from it
enum class InputDevice : uint8_t { Keyboard, Mouse, Joystick };
enum class DeviceRead : uint8_t {
    Ok,     // data was read
    Empty,  // buffered read: no event waits
    Lost,   // access was lost; acquire the device again
    Failed, // not created or not acquired
};
// Objects of the mouse's buffered events.
enum class MouseObject : uint8_t { X, Y, Wheel, Button0, Button1 };
struct MouseEvent {
    MouseObject object;
    uint32_t value; // relative movement in two's complement (wheel: 120 per notch), or 0x80 down
};

// Opens a device set bound to the engine window `window`; nullptr without a window.
InputDevices* OpenInputDevices(uint32_t window);
// Releases every device of the set, then the set.
void CloseInputDevices(InputDevices* set);
// Creates a device of the set; for the joystick, the first attached one that can be opened.
bool CreateInputDevice(InputDevices* set, InputDevice device);
void ReleaseInputDevice(InputDevices* set, InputDevice device);
bool AcquireInputDevice(InputDevices* set, InputDevice device);
void UnacquireInputDevice(InputDevices* set, InputDevice device);
// Number of mouse events kept between reads (0 until set: nothing is buffered).
bool SetMouseBufferSize(InputDevices* set, uint32_t events);
// True when the set's mouse reads the device itself; false without a mouse, or when it falls
// back to the engine window's pointer events.
bool MouseReadsTheDevice(InputDevices* set);
// Axes of the joystick that reach its state record (at most 8: six axes, two sliders).
int JoystickAxisCount(InputDevices* set);
// Range that axis `axis` is scaled to (0..65535 until set). False for a bad axis or range.
bool SetJoystickAxisRange(InputDevices* set, int axis, int32_t min, int32_t max);

// Key states by DirectInput key code (PC set-1 scan codes, extended keys | 0x80), bit 7 down.
DeviceRead ReadKeyboard(InputDevices* set, uint8_t keys[256]);
// Takes the oldest buffered mouse event.
DeviceRead ReadMouseEvent(InputDevices* set, MouseEvent& event);
// False when the joystick is gone or not acquired.
bool PollJoystick(InputDevices* set);
// Axes scaled to their ranges, POV in hundredths of degrees clockwise from north (0xFFFFFFFF
// centred), buttons 0x80 down.
DeviceRead ReadJoystick(InputDevices* set, DIJOYSTATE2& state);

// ---- Files -----------------------------------------------------------------------------------
// The engine's readers open files "without sharing": an exclusive advisory lock (flock) is
// held while the handle is open, so a second open of the same file (by the engine itself, or
// by anyone honouring the lock) fails until the first handle is closed. Handles are signed
// 32-bit values, -1 for none.

// True when `path` names an existing regular file (a directory does not count).
bool FileExists(const char* path);
// Opens an existing regular file read-only with the exclusive lock. Returns a handle >= 0, or -1
// when the file is missing, not a regular file, cannot be opened or is locked by another open;
// then `why`, when given, receives the reason in a few words ("permission denied", ...).
int32_t OpenFileExclusive(const char* path, std::string* why = nullptr);
// The name of an entry of `path`'s directory that equals its last component but for the case
// of ASCII letters ("Ship.bmp" for "gfx/ship.bmp"); "" when there is none.
std::string NameDifferingInCase(const char* path);
// Size in bytes of an open file; -1 on failure.
int64_t FileSize(int32_t handle);
// Reads up to `size` bytes from absolute position `offset` into `buffer` (independent of any
// file position). Returns the count read: less than `size` at the end of the file or on error.
size_t ReadFileAt(int32_t handle, uint64_t offset, void* buffer, size_t size);
// Reads the whole file into `out`, or only its first `maxBytes` bytes when it is longer.
// False (and `out` empty) when the size cannot be read or the buffer cannot be allocated.
bool ReadWholeFile(int32_t handle, std::vector<uint8_t>& out, size_t maxBytes);
// Closes a handle of OpenFileExclusive and drops its lock; -1 is ignored.
void CloseFile(int32_t handle);

// Writes an 8-bit RGB image as a PNG file at `path`, replacing it whole (a reader never sees
// half a file). Rows are `stride` bytes apart, top row first unless `bottomUp`. False, with the
// reason in `why`, when the file cannot be written.
bool WritePng(const char* path, int width, int height, const uint8_t* rgb, size_t stride,
              bool bottomUp, std::string& why);
// True when `dir` is a directory this process may create files in.
bool DirectoryWritable(const char* dir);
// The value of an environment variable; nullptr when it is not set.
const char* EnvironmentValue(const char* name);

} // namespace krel::plat
