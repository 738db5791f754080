// Recording and replaying the input a run receives. While a run is recorded, everything the
// platform layer hands to the engine from the window system and the input devices is written
// to a session file (session_file.h), tagged with the frame it arrived before. While a session
// is replayed, the window system's input is ignored and the file's items are handed over at the
// same frames instead. The frame tells the layer how many frames of the main out port it drew.
#pragma once

#include "engine/platform/platform.h"

#include <cstdint>
#include <string>

namespace krel::plat::session {

// Starts writing a session file at `path` (replaced). False with the reason in `why`.
bool StartRecording(const char* path, uint32_t fixedStep, std::string& why);
// Reads a whole session file and starts handing its items over. False with the reason in `why`
// (cannot be read, not a session file, another version, cut short, damaged): real input is
// used then. `recordedStep` is the fixed clock step the file was recorded with (0: real clock).
bool StartReplay(const char* path, std::string& why, uint32_t& recordedStep);
// Ends a recording (its file is completed and closed) or a replay. Nothing when neither runs.
void Stop();

bool Recording();
bool Replaying();

// The number of main out port frames drawn so far; items are tagged with it.
void SetFrame(uint32_t framesDrawn);
// While replaying: true once every item of the file has been handed over (the frame then logs
// the end once; real input stays ignored).
bool ReplayExhausted();
// The frame tag of the replay's last item.
uint32_t ReplayLastFrame();

// ---- Hooks of the platform layer's pump and devices --------------------------------------------

// Recording: what the window system delivered.
void RecordMessage(uint32_t msg, int32_t wparam, int32_t lparam);
void RecordKeyState(int vk, uint8_t state, bool pressed);
void RecordDeviceKeys(const uint8_t keys[256]);
void RecordMouseEvent(const MouseEvent& e);
void RecordJoystick(const DIJOYSTATE2& state);
void RecordPointer(bool known, int x, int y);

// Replaying: hands over the messages and key states due by the current frame, in their order.
void ReplayDue(void (*message)(uint32_t msg, int32_t wparam, int32_t lparam),
               void (*keyState)(int vk, uint8_t state, bool pressed));
// The latest device key states due (all up before the first).
void ReplayDeviceKeys(uint8_t keys[256]);
// The next mouse event due; false when none is.
bool ReplayMouseEvent(MouseEvent& e);
// Whether the recorded run had a joystick.
bool ReplayHasJoystick();
// The latest joystick state due (centred before the first).
void ReplayJoystick(DIJOYSTATE2& state);
// The latest pointer position due; false when the recorded run could not tell it.
bool ReplayedPointer(int& x, int& y);

} // namespace krel::plat::session
