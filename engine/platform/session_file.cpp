// The input session file's reader and writer (layout in session_file.h).
#include "engine/platform/session_file.h"

#include <zlib.h>

#include <cstring>
#include <type_traits>
#include <utility>

namespace krel::plat::session {
namespace {

// Turns a session into bytes and back, with one checksum guarding both directions. The writer
// appends the header and then each item to a pending buffer; Take hands the buffer out and folds
// it into a running CRC, and an end item with the item count and that CRC closes the data.
// ParseSession walks the same layout through a bounded cursor and accepts the data only if sizes,
// frame order, count and CRC all agree. Writer and parser share the joystick field order, while
// the payload sizes stand in PayloadSize and again in the writer's methods, so a layout change
// must touch both.
constexpr char kMagic[8] = {'K', 'R', 'E', 'L', 'S', 'E', 'S', 'S'};
// Bytes before each payload: frame tag (4), kind (1) and payload size (2).
constexpr size_t kItemHead = 7;
constexpr size_t kFlushHint = 4096; // a recording's bytes between two writes, roughly

// Payload size of each kind; 0 for none known.
uint16_t PayloadSize(uint8_t kind) {
    // A byte outside the enum matches no case and falls through to the 0 below, which the parser
    // takes as an unknown kind.
    switch (SessionItemKind(kind)) {
    case SessionItemKind::End:
        return 8;
    case SessionItemKind::Message:
        return 12;
    case SessionItemKind::KeyState:
        return 3;
    case SessionItemKind::DeviceKeys:
        return 256;
    case SessionItemKind::MouseEvent:
        return 5;
    case SessionItemKind::Joystick:
        // 68 bytes for axes, sliders and POVs would not be enough: the position part is 24 + 8 +
        // 16 + 128 buttons = 176 bytes, and velocity, acceleration and force add 32 each, giving
        // 272. It must equal what JoystickFields visits.
        return 272;
    case SessionItemKind::Pointer:
        return 9;
    }
    return 0;
}

// A bounded little-endian cursor: reads past the end give 0 and set `short_`.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Left() const { return size_ - pos_; }
    size_t Pos() const { return pos_; }
    uint8_t U8() { return Left() >= 1 ? data_[pos_++] : 0; }
    uint16_t U16() {
        // Too few bytes left: the cursor jumps to the end, so that later reads give 0 as well
        // instead of picking up the stray byte.
        if (Left() < 2) return pos_ = size_, 0;
        const uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        if (Left() < 4) return pos_ = size_, 0;
        // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 as a
        // plain int would run into the sign bit. The bytes 78 56 34 12 give 0x12345678.
        const uint32_t v = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) |
                           (uint32_t(data_[pos_ + 2]) << 16) | (uint32_t(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    void Bytes(uint8_t* out, size_t n) {
        std::memcpy(out, data_ + pos_, n); // the caller checked Left()
        pos_ += n;
    }
    // Unchecked like Bytes: moving past size_ would make Left() wrap round to a huge value, so the
    // caller must know that n bytes are there.
    void Skip(size_t n) { pos_ += n; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Lowest byte first whatever the machine's byte order, matching Cursor::U32.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The DIJOYSTATE2 fields in file order (the record's own order).
template <class Visit>
void JoystickFields(DIJOYSTATE2& j, Visit visit) {
    // Reading and writing both go through this one walk, so the order here is the file format:
    // moving a field would make existing recordings load into the wrong axes without any error.
    for (int32_t* v : {&j.lX, &j.lY, &j.lZ, &j.lRx, &j.lRy, &j.lRz})
        visit(*v);
    for (int32_t& v : j.rglSlider)
        visit(v);
    for (uint32_t& v : j.rgdwPOV)
        visit(v);
    for (uint8_t& v : j.rgbButtons)
        visit(v);
    for (int32_t* v : {&j.lVX, &j.lVY, &j.lVZ, &j.lVRx, &j.lVRy, &j.lVRz})
        visit(*v);
    for (int32_t& v : j.rglVSlider)
        visit(v);
    for (int32_t* v : {&j.lAX, &j.lAY, &j.lAZ, &j.lARx, &j.lARy, &j.lARz})
        visit(*v);
    for (int32_t& v : j.rglASlider)
        visit(v);
    for (int32_t* v : {&j.lFX, &j.lFY, &j.lFZ, &j.lFRx, &j.lFRy, &j.lFRz})
        visit(*v);
    for (int32_t& v : j.rglFSlider)
        visit(v);
}

// Continues a running checksum, so that data fed in parts gives the same result as in one go. With
// size 0 the loop does not run and crc comes back unchanged; this matters because zlib's crc32
// returns its start value for a null buffer, which an empty vector may hand over.
uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size) {
    // zlib takes lengths as uInt: large buffers go in pieces.
    while (size > 0) {
        const uInt piece = uInt(size > (1u << 30) ? (1u << 30) : size);
        crc = uint32_t(crc32(crc, data, piece));
        data += piece;
        size -= piece;
    }
    return crc;
}

// Empties the session so that a caller never sees the items read before the damage, and returns
// false so that a check can refuse in one statement.
bool Refuse(Session& out, std::string& why, std::string reason) {
    out = Session{};
    why = std::move(reason);
    return false;
}

} // namespace

bool ParseSession(const uint8_t* data, size_t size, Session& out, std::string& why) {
    out = Session{};
    // StartReplay reads up to one byte more than this limit, so an oversized file arrives here and
    // gets its own reason.
    if (size > kMaxSessionFileBytes) return Refuse(out, why, "the file is larger than 64 MiB");
    if (size < 8 || std::memcmp(data, kMagic, 8) != 0)
        return Refuse(out, why, "not an input session file");
    Cursor c(data, size);
    c.Skip(8);
    if (c.Left() < 4) return Refuse(out, why, "the file is cut short in its header");
    const uint16_t version = c.U16();
    const uint16_t headerSize = c.U16();
    // Tested before the header size, so that a file of another version is reported as such and not
    // as damaged.
    if (version != kSessionVersion)
        return Refuse(out, why,
                      "format version " + std::to_string(version) + ", this engine reads version " +
                          std::to_string(kSessionVersion));
    if (headerSize != kSessionHeaderSize) return Refuse(out, why, "the header is damaged");
    if (c.Left() < 4) return Refuse(out, why, "the file is cut short in its header");
    out.fixedStep = c.U32();

    uint32_t lastFrame = 0;
    for (;;) {
        const size_t itemStart = c.Pos();
        if (c.Left() < kItemHead) return Refuse(out, why, "the file is cut short (no end mark)");
        const uint32_t frame = c.U32();
        const uint8_t kind = c.U8();
        const uint16_t payload = c.U16();
        const uint16_t expected = PayloadSize(kind);
        // Counted from 1: with two items already stored, a fault in the next one is reported as
        // "item 3".
        const std::string where = "item " + std::to_string(out.items.size() + 1);
        // The test for 0 is needed by itself: an unknown kind with a stated payload of 0 would
        // otherwise match and be let through.
        if (expected == 0 || payload != expected)
            return Refuse(out, why, "damaged at " + where + " (unknown kind or size)");
        // From here the whole payload is known to be present, so the reads below, including the
        // unchecked Bytes, stay inside the data.
        if (c.Left() < payload) return Refuse(out, why, "the file is cut short (no end mark)");
        // Equal frames are fine, falling ones are not: replay stops at the first item whose frame
        // is still to come, so an earlier frame behind it would be handed over late.
        if (frame < lastFrame) return Refuse(out, why, "damaged at " + where + " (frame order)");
        lastFrame = frame;
        SessionItem item;
        item.frame = frame;
        item.kind = SessionItemKind(kind);
        switch (item.kind) {
        case SessionItemKind::End: {
            const uint32_t count = c.U32();
            const uint32_t crc = c.U32();
            const uint32_t lastItemFrame = out.items.empty() ? 0 : out.items.back().frame;
            // The end item repeats the last item's frame, or 0 when there are none. The checksum
            // covers the header and all items up to itemStart, not the end item itself.
            if (count != out.items.size() || frame != lastItemFrame ||
                crc != Crc(0, data, itemStart))
                return Refuse(out, why, "damaged (checksum or item count does not match)");
            if (c.Left() != 0) return Refuse(out, why, "damaged (bytes after the end mark)");
            return true;
        }
        case SessionItemKind::Message:
            item.a = c.U32();
            item.b = c.U32();
            item.c = c.U32();
            break;
        case SessionItemKind::KeyState:
            item.a = c.U8();
            item.b = c.U8();
            item.c = c.U8();
            if (item.c > 1) return Refuse(out, why, "damaged at " + where + " (bad value)");
            break;
        case SessionItemKind::DeviceKeys:
            // The 256 bytes go to a side table and the item keeps only their index, taken before
            // the table grows. Joystick states below work the same way.
            item.a = uint32_t(out.deviceKeys.size());
            c.Bytes(out.deviceKeys.emplace_back().data(), 256);
            break;
        case SessionItemKind::MouseEvent:
            item.a = c.U8();
            item.b = c.U32();
            // The replay casts this number straight to MouseObject, so only 0 to 4 may pass.
            if (item.a > 4) return Refuse(out, why, "damaged at " + where + " (bad value)");
            break;
        case SessionItemKind::Joystick: {
            item.a = uint32_t(out.joysticks.size());
            DIJOYSTATE2& j = out.joysticks.emplace_back();
            JoystickFields(j, [&](auto& field) {
                using T = std::remove_reference_t<decltype(field)>;
                // Buttons take one byte and the other fields four; only the chosen read moves the
                // cursor. The cast brings back negative axis values, so FFFFFFFF becomes -1.
                field = sizeof(T) == 1 ? T(c.U8()) : T(c.U32());
            });
            break;
        }
        case SessionItemKind::Pointer:
            item.a = c.U8();
            item.b = c.U32();
            item.c = c.U32();
            if (item.a > 1) return Refuse(out, why, "damaged at " + where + " (bad value)");
            break;
        }
        out.items.push_back(item);
    }
}

// The header waits in the pending buffer like item bytes do, so the first Take returns it and the
// checksum includes it.
SessionWriter::SessionWriter(uint32_t fixedStep) {
    pending_.reserve(kFlushHint);
    for (char c : kMagic)
        pending_.push_back(uint8_t(c));
    Put16(pending_, kSessionVersion);
    Put16(pending_, uint16_t(kSessionHeaderSize));
    Put32(pending_, fixedStep);
}

void SessionWriter::Begin(uint32_t frame, SessionItemKind kind, uint16_t size) {
    // Items of several threads may arrive a frame late: the tags never go back.
    if (frame < lastFrame_) frame = lastFrame_;
    // After an item of frame 12, one arriving with frame 11 is tagged 12 as well; the parser would
    // refuse the file otherwise.
    lastFrame_ = frame;
    Put32(pending_, frame);
    pending_.push_back(uint8_t(kind));
    Put16(pending_, size);
    // The end item is not counted, as the parser compares the count with the items stored before
    // it.
    if (kind != SessionItemKind::End) ++count_;
}

void SessionWriter::Message(uint32_t frame, uint32_t msg, int32_t wparam, int32_t lparam) {
    if (finished_) return;
    Begin(frame, SessionItemKind::Message, 12);
    Put32(pending_, msg);
    Put32(pending_, uint32_t(wparam));
    Put32(pending_, uint32_t(lparam));
}

void SessionWriter::KeyState(uint32_t frame, uint8_t vk, uint8_t state, bool pressed) {
    if (finished_) return;
    Begin(frame, SessionItemKind::KeyState, 3);
    pending_.push_back(vk);
    pending_.push_back(state);
    pending_.push_back(pressed ? 1 : 0);
}

void SessionWriter::DeviceKeys(uint32_t frame, const uint8_t keys[256]) {
    if (finished_) return;
    Begin(frame, SessionItemKind::DeviceKeys, 256);
    pending_.insert(pending_.end(), keys, keys + 256);
}

void SessionWriter::MouseEvent(uint32_t frame, uint8_t object, uint32_t value) {
    if (finished_) return;
    Begin(frame, SessionItemKind::MouseEvent, 5);
    pending_.push_back(object);
    Put32(pending_, value);
}

void SessionWriter::Joystick(uint32_t frame, const DIJOYSTATE2& state) {
    if (finished_) return;
    Begin(frame, SessionItemKind::Joystick, 272);
    // JoystickFields takes a changeable reference because the parser fills fields through it, so
    // the walk here runs over a copy.
    DIJOYSTATE2 copy = state;
    JoystickFields(copy, [&](auto& field) {
        if constexpr (sizeof(field) == 1)
            pending_.push_back(uint8_t(field));
        else
            Put32(pending_, uint32_t(field));
    });
}

void SessionWriter::Pointer(uint32_t frame, bool known, int32_t x, int32_t y) {
    if (finished_) return;
    Begin(frame, SessionItemKind::Pointer, 9);
    pending_.push_back(known ? 1 : 0);
    Put32(pending_, uint32_t(x));
    Put32(pending_, uint32_t(y));
}

void SessionWriter::Finish() {
    if (finished_) return;
    // Folds in what no Take has collected yet, and does so before Begin appends the end item,
    // which must stay out of the checksum. Afterwards the item methods add nothing, and one last
    // Take collects the rest.
    crc_ = Crc(crc_, pending_.data(), pending_.size());
    Begin(lastFrame_, SessionItemKind::End, 8);
    Put32(pending_, count_);
    Put32(pending_, crc_);
    finished_ = true;
}

std::vector<uint8_t> SessionWriter::Take() {
    // The end item is never part of the checksum; everything before it is, once.
    const size_t checked = finished_ ? 0 : pending_.size();
    crc_ = Crc(crc_, pending_.data(), checked);
    std::vector<uint8_t> out;
    out.swap(pending_);
    return out;
}

// Builds an end item for the bytes handed out so far without finishing the writer. Call it
// straight after Take: items added in between would be in count_ but not yet in crc_, and the
// parser would refuse the result. It is 7 + 8 = 15 bytes long, and the next write replaces it.
std::vector<uint8_t> SessionWriter::EndOfTaken() const {
    std::vector<uint8_t> end;
    Put32(end, lastFrame_);
    end.push_back(uint8_t(SessionItemKind::End));
    Put16(end, 8);
    Put32(end, count_);
    Put32(end, crc_);
    return end;
}

std::vector<uint8_t> EncodeSession(const Session& s) {
    // Encoding goes through the writer, so its rules hold here too: a frame lower than the one
    // before is raised to it.
    SessionWriter w(s.fixedStep);
    for (const SessionItem& i : s.items) {
        switch (i.kind) {
        case SessionItemKind::End:
            // Skipped, because Finish below writes the end item with a freshly computed count and
            // checksum.
            break;
        case SessionItemKind::Message:
            w.Message(i.frame, i.a, int32_t(i.b), int32_t(i.c));
            break;
        case SessionItemKind::KeyState:
            w.KeyState(i.frame, uint8_t(i.a), uint8_t(i.b), i.c != 0);
            break;
        case SessionItemKind::DeviceKeys:
            // item.a is an index into the session's side table, so it must lie within deviceKeys,
            // as it does after ParseSession; the same goes for joysticks below.
            w.DeviceKeys(i.frame, s.deviceKeys[i.a].data());
            break;
        case SessionItemKind::MouseEvent:
            w.MouseEvent(i.frame, uint8_t(i.a), i.b);
            break;
        case SessionItemKind::Joystick:
            w.Joystick(i.frame, s.joysticks[i.a]);
            break;
        case SessionItemKind::Pointer:
            w.Pointer(i.frame, i.a != 0, int32_t(i.b), int32_t(i.c));
            break;
        }
    }
    w.Finish();
    // Nothing was taken earlier, so this single Take returns the complete file: header, items and
    // end item.
    return w.Take();
}

} // namespace krel::plat::session
