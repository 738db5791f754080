// Recording and replaying a run's input at the platform layer: what the pump delivers and the
// devices read is written with its frame and handed back at the same frames, real input
// ignored meanwhile.
#include "harness.h"

#include "engine/platform/platform.h"
#include "engine/platform/pointer.h"
#include "engine/platform/session.h"
#include "engine/platform/session_file.h"
#include "engine/platform/testhooks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace krel::testing;
namespace plat = krel::plat;
namespace session = krel::plat::session;

namespace {

// Drives the engine with injected messages and hand-built session files, then compares what the
// pump, the key states and the devices report. A test sets the frame, injects, and drains the
// queue with InputMessages before moving the frame on, because a message is recorded with the
// frame in which the pump delivers it. Recording and replay are global state: a test stops one
// before starting the other, and the fixture stops whatever is left. File names carry the process
// id, so test processes running side by side do not overwrite each other's files.
std::string TempPath(const char* name) {
    return "/tmp/krel_session_test." + std::to_string(getpid()) + "." + name;
}

// The stream buffer iterator copies raw bytes without skipping whitespace. A file that cannot be
// opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The keyboard and mouse messages waiting now, in order (window messages the window system
// sends on its own are left out).
std::vector<plat::Message> InputMessages() {
    // Polls until the queue is empty, and messages outside the range are dropped, not put back.
    // Some callers ignore the result and call this just to run the pump.
    std::vector<plat::Message> out;
    plat::Message m;
    while (plat::PollMessage(m))
        if (m.msg >= WM_KEYDOWN && m.msg <= WM_MOUSEWHEEL) out.push_back(m);
    return out;
}

bool Down(int vk) {
    // The high bit means the key is down now. The low bit, a press since the last query, is masked
    // out here, but asking may still reset it.
    return (plat::GetAsyncKeyState(vk) & 0x8000) != 0;
}

class InputSession : public ::testing::Test {
protected:
    void SetUp() override { StartEngine(); }
    // Runs after a failed assertion too. The session ends before the engine goes and before its
    // files are removed; Stop therefore has to bear being called when a test has already stopped.
    void TearDown() override {
        session::Stop();
        krelDestroy();
        for (const std::string& p : files_)
            std::remove(p.c_str());
    }
    std::string File(const char* name) {
        // The name is noted before the file exists, so a test that fails early still leaves
        // nothing behind.
        files_.push_back(TempPath(name));
        return files_.back();
    }
    std::vector<std::string> files_;
};

TEST_F(InputSession, ReplayHandsBackWhatWasRecordedAtItsFrames) {
    const std::string path = File("keys.krs");
    std::string why;
    ASSERT_TRUE(session::StartRecording(path.c_str(), 16, why)) << why;
    session::SetFrame(0);
    plat::test::InjectMessage(WM_KEYDOWN, 'A', 0x001E0001);
    const auto first = InputMessages();
    session::SetFrame(3);
    // The position is packed with y in the high half and x in the low half: here x 10, y 20.
    plat::test::InjectMessage(WM_MOUSEMOVE, 0, 20 << 16 | 10);
    // The top two bits mark a release of a key that was down; the cast is needed because the value
    // does not fit a positive int.
    plat::test::InjectMessage(WM_KEYUP, 'A', int32_t(0xC01E0001));
    const auto second = InputMessages();
    // Recording only listens: the messages still reach the caller as usual.
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 2u);
    session::Stop();

    const std::vector<uint8_t> bytes = ReadFile(path);
    session::Session s;
    ASSERT_TRUE(session::ParseSession(bytes.data(), bytes.size(), s, why)) << why;
    EXPECT_EQ(s.fixedStep, 16u);

    uint32_t step = 0;
    ASSERT_TRUE(session::StartReplay(path.c_str(), why, step)) << why;
    EXPECT_EQ(step, 16u);
    // Asking here also uses up any earlier press, so the low bit of the 0x8001 expected below must
    // come from the replayed key.
    EXPECT_FALSE(Down('A'));
    session::SetFrame(0);
    plat::test::InjectMessage(WM_KEYDOWN, 'B', 0x00300001); // real input: ignored
    auto got = InputMessages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg, uint32_t(WM_KEYDOWN));
    EXPECT_EQ(got[0].wparam, 'A');
    EXPECT_EQ(got[0].lparam, 0x001E0001);
    EXPECT_EQ(uint16_t(plat::GetAsyncKeyState('A')), 0x8001); // down, pressed since asked
    EXPECT_FALSE(Down('B'));

    // The next items belong to frame 3, so nothing may arrive early, and the replay is not
    // finished while they wait.
    session::SetFrame(2);
    EXPECT_TRUE(InputMessages().empty());
    EXPECT_FALSE(session::ReplayExhausted());
    session::SetFrame(3);
    got = InputMessages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].msg, uint32_t(WM_MOUSEMOVE));
    EXPECT_EQ(got[0].lparam, 20 << 16 | 10);
    EXPECT_EQ(got[1].msg, uint32_t(WM_KEYUP));
    EXPECT_FALSE(Down('A'));
    session::SetFrame(4);
    EXPECT_TRUE(session::ReplayExhausted());
    // Past its end the replay still keeps real input out.
    plat::test::InjectMessage(WM_KEYDOWN, 'B', 0x00300001);
    EXPECT_TRUE(InputMessages().empty());
}

TEST_F(InputSession, TheFileIsACompleteSessionAfterEveryItem) {
    // A game that crashes or is killed never reaches its teardown: what it recorded up to then
    // must still replay.
    std::string why;
    // It is written over in place, so a pipe is refused, at once rather than waiting for a reader.
    const std::string pipe = File("pipe.krs");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(session::StartRecording(pipe.c_str(), 16, why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(session::Recording());

    const std::string path = File("crash.krs");
    ASSERT_TRUE(session::StartRecording(path.c_str(), 16, why)) << why;
    // The number of items the file on disk holds, as a replay would read it.
    const auto parsed = [&] {
        const std::vector<uint8_t> bytes = ReadFile(path);
        session::Session s;
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this lambda
        // returns a count.
        EXPECT_TRUE(session::ParseSession(bytes.data(), bytes.size(), s, why)) << why;
        return s.items.size();
    };
    // Even before the first item the file must parse as an empty session.
    EXPECT_EQ(parsed(), 0u);
    session::SetFrame(1);
    plat::test::InjectMessage(WM_KEYDOWN, 'A', 0x001E0001);
    InputMessages();
    const size_t afterKey = parsed(); // the message and the key's state
    EXPECT_GE(afterKey, 1u);
    session::SetFrame(5);
    for (int i = 0; i < 50; ++i)
        plat::test::InjectMessage(WM_MOUSEMOVE, 0, i << 16 | i);
    InputMessages();
    // Each move is an item of its own; moves within one frame are not merged.
    EXPECT_EQ(parsed(), afterKey + 50);

    // Left unfinished, as a killed program leaves it: it replays up to its last item.
    const std::string copy = File("crash-copy.krs");
    const std::vector<uint8_t> bytes = ReadFile(path);
    // The temporary stream closes at the end of the statement, so the copy is complete before the
    // replay opens it.
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    session::Stop();
    EXPECT_EQ(ReadFile(path), bytes); // teardown adds nothing more to finish it
    uint32_t step = 0;
    ASSERT_TRUE(session::StartReplay(copy.c_str(), why, step)) << why;
    // Jumps straight to frame 5. The key of frame 1 is overdue and comes along with the 50 moves,
    // giving 51.
    session::SetFrame(5);
    EXPECT_EQ(InputMessages().size(), 51u);
    session::SetFrame(6);
    EXPECT_TRUE(session::ReplayExhausted());
    session::Stop();
}

TEST_F(InputSession, DevicesReadTheReplayedStates) {
    const std::string path = File("devices.krs");
    // The file is built with the writer, so the expected device states are known without real
    // devices.
    session::SessionWriter w(0);
    w.MouseEvent(0, uint8_t(plat::MouseObject::X), uint32_t(-5));
    uint8_t keys[256] = {};
    keys[0x1E] = 0x80;
    w.DeviceKeys(1, keys);
    DIJOYSTATE2 j{};
    j.lX = 100;
    j.rgbButtons[2] = 0x80;
    w.Joystick(1, j);
    w.Pointer(1, true, 33, -4);
    w.MouseEvent(2, uint8_t(plat::MouseObject::Button0), 0x80);
    w.Finish();
    {
        const std::vector<uint8_t> bytes = w.Take();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string why;
    uint32_t step = 0;
    ASSERT_TRUE(session::StartReplay(path.c_str(), why, step)) << why;

    using plat::DeviceRead;
    using plat::InputDevice;
    // Opened after the replay starts, so that the devices are created against the session and not
    // the machine's hardware.
    plat::InputDevices* set = plat::OpenInputDevices(plat::WindowHandle());
    ASSERT_NE(set, nullptr);
    for (InputDevice d : {InputDevice::Keyboard, InputDevice::Mouse, InputDevice::Joystick})
        ASSERT_TRUE(plat::CreateInputDevice(set, d)); // the recorded run's joystick
    ASSERT_TRUE(plat::SetMouseBufferSize(set, 16));
    for (InputDevice d : {InputDevice::Keyboard, InputDevice::Mouse, InputDevice::Joystick})
        ASSERT_TRUE(plat::AcquireInputDevice(set, d));

    session::SetFrame(0);
    plat::MouseEvent e{};
    ASSERT_EQ(plat::ReadMouseEvent(set, e), DeviceRead::Ok);
    EXPECT_EQ(e.object, plat::MouseObject::X);
    EXPECT_EQ(int32_t(e.value), -5);
    // The button event belongs to frame 2 and must stay hidden at frame 0, as must the key state
    // of frame 1 just below.
    EXPECT_EQ(plat::ReadMouseEvent(set, e), DeviceRead::Empty);
    uint8_t read[256];
    ASSERT_EQ(plat::ReadKeyboard(set, read), DeviceRead::Ok);
    EXPECT_EQ(read[0x1E], 0);
    DIJOYSTATE2 js{};
    ASSERT_TRUE(plat::PollJoystick(set));
    ASSERT_EQ(plat::ReadJoystick(set, js), DeviceRead::Ok);
    EXPECT_EQ(js.lX, 0);
    EXPECT_EQ(js.rgdwPOV[0], 0xFFFFFFFFu); // centred before the first state

    // Frame 1 is skipped, yet its key, joystick and pointer states must be in force at frame 2.
    session::SetFrame(2);
    ASSERT_EQ(plat::ReadKeyboard(set, read), DeviceRead::Ok);
    EXPECT_EQ(read[0x1E], 0x80);
    ASSERT_EQ(plat::ReadJoystick(set, js), DeviceRead::Ok);
    EXPECT_EQ(js.lX, 100);
    EXPECT_EQ(js.rgbButtons[2], 0x80);
    int x = 0, y = 0;
    // The negative y shows that the position keeps its sign through the file's unsigned fields.
    ASSERT_TRUE(plat::PointerPosition(x, y));
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, -4);
    ASSERT_EQ(plat::ReadMouseEvent(set, e), DeviceRead::Ok);
    EXPECT_EQ(e.object, plat::MouseObject::Button0);
    EXPECT_EQ(e.value, 0x80u);
    plat::CloseInputDevices(set);
}

TEST_F(InputSession, DamagedOrForeignFilesAreRefusedAndRealInputStays) {
    const std::string path = File("cut.krs");
    std::string why;
    ASSERT_TRUE(session::StartRecording(path.c_str(), 0, why)) << why;
    plat::test::InjectMessage(WM_KEYDOWN, 'A', 0x001E0001);
    InputMessages();
    session::Stop();
    std::vector<uint8_t> bytes = ReadFile(path);
    // Guards the edits below, which drop the last three bytes and write to index 8.
    ASSERT_GT(bytes.size(), 20u);

    struct Case {
        std::vector<uint8_t> bytes;
        const char* why;
    };
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3), other = bytes;
    other[8] = 7;
    // The last case is just four bytes long, yet it must be called foreign and not cut short, so
    // the leading bytes are judged before the length.
    const Case cases[] = {{cut, "cut short"},
                          {other, "format version 7"},
                          {{'G', 'I', 'F', '8'}, "not an input session file"}};
    for (const Case& c : cases) {
        // Opening for writing empties the file first, so no tail of a longer case remains behind a
        // shorter one.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        uint32_t step = 0;
        EXPECT_FALSE(session::StartReplay(path.c_str(), why, step));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_FALSE(session::Replaying());
    }
    uint32_t step = 0;
    // Uses TempPath directly because the file is never created and needs no removal.
    EXPECT_FALSE(session::StartReplay(TempPath("missing").c_str(), why, step));
    // During a replay this key would be ignored; that it arrives shows that the failed starts left
    // real input switched on.
    plat::test::InjectMessage(WM_KEYDOWN, 'B', 0x00300001);
    EXPECT_EQ(InputMessages().size(), 1u);
}

} // namespace
