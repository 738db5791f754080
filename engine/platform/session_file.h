// The input session file: what the platform layer delivered to the engine during a run (window
// messages, key states, input-device states, the pointer), item by item, each tagged with the
// number of frames of the main out port drawn before it. Written while a run is recorded, read
// whole before a replay. Pure data: no window system, no files.
//
// Layout, every number little-endian:
//
//   header, 16 bytes
//     0  8 bytes  "KRELSESS"
//     8  u16      format version (kSessionVersion)
//    10  u16      header size in bytes (16 for version 1)
//    12  u32      fixed clock step in ms the run was recorded with, 0 for the real clock
//   items, one after the other, frame tags never decreasing
//     0  u32      frame tag
//     4  u8       kind (SessionItemKind)
//     5  u16      payload size, exactly the size its kind has
//     7  payload
//        Message     12  u32 message, i32 WParam, i32 LParam
//        KeyState     3  u8 virtual key, u8 state (bit 7 down, bit 0 toggled), u8 pressed (1 when
//                        the change was a press that sets the pressed-since bit)
//        DeviceKeys 256  key states by DirectInput key code, bit 7 down
//        MouseEvent   5  u8 object (0 x, 1 y, 2 wheel, 3 button 0, 4 button 1), u32 value
//        Joystick   272  the DIJOYSTATE2 record, field by field
//        Pointer      9  u8 known (0 or 1), i32 x, i32 y
//   end item (kind End, frame tag of the last item or 0)
//     payload 8: u32 number of items before it, u32 CRC-32 (zlib's) of every byte before the
//     end item. Nothing follows it.
//
// A file without its end item is cut short; a checksum or item that does not fit is damage.
// While a run is recorded, every write ends with an end item for what has been written, and the
// next write goes over it: a program that dies in the middle of a run leaves a complete file.
#pragma once

#include "kestrel_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace krel::plat::session {

inline constexpr uint16_t kSessionVersion = 1;
inline constexpr size_t kSessionHeaderSize = 16;
// A session file larger than this is refused before it is read (it would hold hours of input).
inline constexpr size_t kMaxSessionFileBytes = size_t(64) << 20;

enum class SessionItemKind : uint8_t {
    End = 0,
    Message = 1,
    KeyState = 2,
    DeviceKeys = 3,
    MouseEvent = 4,
    Joystick = 5,
    Pointer = 6,
};

// One item. `index` points into the session's key or joystick tables for DeviceKeys and
// Joystick; the other kinds keep their values in a, b, c.
struct SessionItem {
    uint32_t frame = 0;
    SessionItemKind kind = SessionItemKind::End;
    uint32_t a = 0, b = 0, c = 0;
};

struct Session {
    uint32_t fixedStep = 0;
    std::vector<SessionItem> items;
    std::vector<std::array<uint8_t, 256>> deviceKeys;
    std::vector<DIJOYSTATE2> joysticks;
};

// Reads a whole session file. False with `why` (one short sentence for the log) when the
// bytes are not a session file of this version, are cut short or damaged; `out` is then empty.
bool ParseSession(const uint8_t* data, size_t size, Session& out, std::string& why);

// Builds a session file item by item; Finish appends the end item and returns the bytes
// written since the last Take (the header included on the first).
class SessionWriter {
public:
    explicit SessionWriter(uint32_t fixedStep);
    void Message(uint32_t frame, uint32_t msg, int32_t wparam, int32_t lparam);
    void KeyState(uint32_t frame, uint8_t vk, uint8_t state, bool pressed);
    void DeviceKeys(uint32_t frame, const uint8_t keys[256]);
    void MouseEvent(uint32_t frame, uint8_t object, uint32_t value);
    void Joystick(uint32_t frame, const DIJOYSTATE2& state);
    void Pointer(uint32_t frame, bool known, int32_t x, int32_t y);
    void Finish();
    // The bytes not yet taken; the writer forgets them (the CRC and count go on).
    std::vector<uint8_t> Take();
    // Right after Take: the end item for everything taken so far, without finishing. A file
    // that ends with it after the bytes taken is a complete session; the next bytes taken are
    // written over it.
    std::vector<uint8_t> EndOfTaken() const;
    uint32_t Items() const { return count_; }
    bool Finished() const { return finished_; }

private:
    void Begin(uint32_t frame, SessionItemKind kind, uint16_t size);
    std::vector<uint8_t> pending_;
    uint32_t crc_ = 0;
    uint32_t count_ = 0;
    uint32_t lastFrame_ = 0;
    bool finished_ = false;
};

// Re-encodes a parsed session (the fuzz target's round trip, the tests' fixtures).
std::vector<uint8_t> EncodeSession(const Session& s);

} // namespace krel::plat::session
