// The run mode's switches and the input session file: parsing, refusals, round trips.
#include "engine/frame/run_mode.h"
#include "engine/platform/session_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace krel;
using runmode::FrameList;

// Feeds good and bad input to the switch parsers and the session file parser and compares results
// and refusal texts. The switch tests build up from one number to a frame list to ReadSwitches,
// which gets its values through Lookup from the shared g_env, so g_env has to be filled before
// each read. The session tests start from the bytes of SampleFile, which are parsed and encoded
// again, then cut short or altered. Refusals are matched by their wording, so rewording a message
// breaks these tests.
TEST(RunModeSwitches, PositiveNumbers) {
    struct Case {
        const char* text;
        uint32_t max;
        bool ok;
        uint32_t value;
    };
    // The limit is inclusive: 1000 passes with max 1000 and 1001 does not. Leading zeros are
    // accepted, while a sign, blank, fraction or unit refuses the whole text. The long row of
    // nines lies far above UINT32_MAX, so a parser that wrapped could take it for a valid number.
    const Case cases[] = {
        {"16", 1000, true, 16},
        {"1000", 1000, true, 1000},
        {"007", 1000, true, 7},
        {"1001", 1000, false, 0},
        {"0", 1000, false, 0},
        {"-5", 1000, false, 0},
        {"abc", 1000, false, 0},
        {"16ms", 1000, false, 0},
        {" 16", 1000, false, 0},
        {"", 1000, false, 0},
        {"1.5", 1000, false, 0},
        {"+3", 1000, false, 0},
        {"99999999999999999999", UINT32_MAX, false, 0},
        {"4294967295", UINT32_MAX, true, 4294967295u},
    };
    for (const Case& c : cases) {
        uint32_t v = 0;
        EXPECT_EQ(runmode::ParsePositive(c.text, c.max, v), c.ok) << c.text;
        // The output is compared for accepted text only; what v holds after a refusal is left
        // open.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(RunModeSwitches, FrameListsParseSortAndMerge) {
    FrameList l;
    // Blanks around an entry are allowed here. 5-7 and 6-10 overlap and become 5-10, then 11
    // touches the end and extends it to 5-11, while 1 and 30 stay ranges of one frame.
    ASSERT_TRUE(runmode::ParseFrameList(" 30 , 1,5-7, 6-10 ,11", l));
    const std::vector<std::pair<uint32_t, uint32_t>> want = {{1, 1}, {5, 11}, {30, 30}};
    EXPECT_EQ(l.ranges, want);
    EXPECT_EQ(l.Last(), 30u);
    for (uint32_t f : {1u, 5u, 8u, 11u, 30u})
        EXPECT_TRUE(l.Contains(f)) << f;
    // Mostly the direct neighbours of the ranges, where an off-by-one in Contains would show.
    for (uint32_t f : {0u, 2u, 4u, 12u, 29u, 31u})
        EXPECT_FALSE(l.Contains(f)) << f;
    // The highest frame number: computing one past it in uint32_t would wrap to 0.
    ASSERT_TRUE(runmode::ParseFrameList("4294967295", l));
    EXPECT_TRUE(l.Contains(4294967295u));

    // One bad entry refuses the whole list, as do empty entries, reversed or open ranges, and
    // frame 0 even as the start of a range.
    for (const char* bad : {"", ",", "1,,2", "0", "3-1", "a", "1-", "-4", "1-2-3", "5 6", "0-3"})
        EXPECT_FALSE(runmode::ParseFrameList(bad, l)) << '"' << bad << '"';
}

std::map<std::string, std::string> g_env;
// Returns null for a name that is not set, which differs from one set to an empty string. The
// pointer leads into g_env and is good only until the map is assigned again.
const char* Lookup(const char* name) {
    auto it = g_env.find(name);
    return it == g_env.end() ? nullptr : it->second.c_str();
}

TEST(RunModeSwitches, ReadFromTheEnvironment) {
    std::vector<std::string> problems;
    // KREL_REPLAY is set but empty, which counts as not set: otherwise it would clash with
    // KREL_RECORD and report a problem.
    g_env = {{"KREL_FIXED_STEP", "16"},      {"KREL_CAPTURE", "/tmp/frames"},
             {"KREL_CAPTURE_FRAMES", "1,3"}, {"KREL_EXIT_AFTER", "3"},
             {"KREL_RECORD", "/tmp/a.krs"},  {"KREL_REPLAY", ""}};
    runmode::Switches s = runmode::ReadSwitches(Lookup, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.fixedStep, 16u);
    EXPECT_EQ(s.captureDir, "/tmp/frames");
    EXPECT_TRUE(s.captureFrames.Contains(3));
    EXPECT_EQ(s.exitAfter, 3u);
    EXPECT_EQ(s.recordPath, "/tmp/a.krs");
    EXPECT_EQ(s.replayPath, "");

    // Every unusable value is refused with one line; the rest runs as without it.
    struct Case {
        std::map<std::string, std::string> env;
        const char* line;
    };
    // Capture directory and frame list are refused when either comes alone. With a directory and a
    // bad list, only the list is reported, although the directory is dropped as well.
    const Case cases[] = {
        {{{"KREL_FIXED_STEP", "0"}}, "KREL_FIXED_STEP=\"0\" refused"},
        {{{"KREL_FIXED_STEP", "fast"}}, "KREL_FIXED_STEP=\"fast\" refused"},
        {{{"KREL_FIXED_STEP", "1001"}}, "KREL_FIXED_STEP=\"1001\" refused"},
        {{{"KREL_CAPTURE", "/tmp"}}, "KREL_CAPTURE=\"/tmp\" refused"},
        {{{"KREL_CAPTURE_FRAMES", "1"}}, "KREL_CAPTURE_FRAMES=\"1\" refused"},
        {{{"KREL_CAPTURE", "/tmp"}, {"KREL_CAPTURE_FRAMES", "2-1"}},
         "KREL_CAPTURE_FRAMES=\"2-1\" refused"},
        {{{"KREL_EXIT_AFTER", "0"}}, "KREL_EXIT_AFTER=\"0\" refused"},
        {{{"KREL_RECORD", "a"}, {"KREL_REPLAY", "b"}}, "KREL_RECORD and KREL_REPLAY refused"},
    };
    for (const Case& c : cases) {
        g_env = c.env;
        problems.clear();
        s = runmode::ReadSwitches(Lookup, problems);
        ASSERT_EQ(problems.size(), 1u) << c.line;
        // rfind from position 0 is a prefix test, so the text after "refused" may change freely.
        EXPECT_EQ(problems[0].rfind(c.line, 0), 0u) << problems[0];
        EXPECT_EQ(s.fixedStep, 0u);
        EXPECT_EQ(s.captureDir, "");
        EXPECT_EQ(s.exitAfter, 0u);
        EXPECT_EQ(s.recordPath + s.replayPath, "");
    }
}

using namespace krel::plat::session;

// Writes six items at frames 0, 2, 2, 3, 4 and 4. The tests below rely on this order and on the
// byte offsets of the first item, so changes here must be carried over to them.
std::vector<uint8_t> SampleFile() {
    SessionWriter w(16);
    w.Message(0, 0x001C, 1, 0);
    w.KeyState(2, 0x41, 0x81, true);
    uint8_t keys[256] = {};
    keys[0x1E] = 0x80;
    w.DeviceKeys(2, keys);
    std::vector<uint8_t> bytes = w.Take(); // written in two pieces, as a recording is
    w.MouseEvent(3, 0, uint32_t(-7));
    // The last button and the last slider are set so that a state stored too short would lose
    // them.
    DIJOYSTATE2 j{};
    j.lX = -100;
    j.rgdwPOV[0] = 0xFFFFFFFF;
    j.rgbButtons[127] = 0x80;
    j.rglFSlider[1] = 42;
    w.Joystick(4, j);
    w.Pointer(1, true, -3, 700); // a late item keeps the frame order
    w.Finish();
    const std::vector<uint8_t> rest = w.Take();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

TEST(SessionFile, RoundTrip) {
    const std::vector<uint8_t> bytes = SampleFile();
    Session s;
    std::string why;
    ASSERT_TRUE(ParseSession(bytes.data(), bytes.size(), s, why)) << why;
    EXPECT_EQ(s.fixedStep, 16u);
    // Key and joystick states count as items too, but their contents sit in deviceKeys and
    // joysticks. So items[3] is the mouse event and items[5] the pointer.
    ASSERT_EQ(s.items.size(), 6u);
    EXPECT_EQ(s.items[0].kind, SessionItemKind::Message);
    EXPECT_EQ(s.items[0].a, 0x1Cu);
    EXPECT_EQ(s.items[1].b, 0x81u);
    EXPECT_EQ(s.deviceKeys.at(0)[0x1E], 0x80);
    EXPECT_EQ(int32_t(s.items[3].b), -7);
    EXPECT_EQ(s.joysticks.at(0).lX, -100);
    EXPECT_EQ(s.joysticks.at(0).rgbButtons[127], 0x80);
    EXPECT_EQ(s.joysticks.at(0).rglFSlider[1], 42);
    EXPECT_EQ(s.items[5].kind, SessionItemKind::Pointer);
    // Written for frame 1 after an item of frame 4, so the writer moved it up to 4.
    EXPECT_EQ(s.items[5].frame, 4u);
    EXPECT_EQ(int32_t(s.items[5].b), -3);
    EXPECT_EQ(EncodeSession(s), bytes);
}

TEST(SessionFile, RefusesCutDamagedAndForeignFiles) {
    const std::vector<uint8_t> good = SampleFile();
    Session s;
    std::string why;
    // Cut anywhere: refused, nothing kept.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(ParseSession(good.data(), n, s, why)) << n;
        EXPECT_TRUE(s.items.empty());
    }
    // The reason comes from the last cut, which lacks a single byte.
    EXPECT_NE(why.find("cut short"), std::string::npos) << why;

    // Takes the bytes by value, so each damaged copy is the parser's alone; s and why are shared
    // and overwritten.
    auto refused = [&](std::vector<uint8_t> bytes, const char* reason) {
        const bool ok = ParseSession(bytes.data(), bytes.size(), s, why);
        EXPECT_FALSE(ok) << reason;
        EXPECT_NE(why.find(reason), std::string::npos) << why;
    };
    std::vector<uint8_t> b = good;
    b[8] = 2; // version
    refused(b, "format version 2, this engine reads version 1");
    b = good;
    b[0] = 'X';
    refused(b, "not an input session file");
    b = good;
    b[16 + 7 + 4] ^= 1; // a byte of the first message
    refused(b, "checksum");
    b = good;
    // The specific reason is expected here and for the frame order below, not a checksum complaint
    // about the changed byte.
    b[16 + 4] = 9; // an unknown kind
    refused(b, "unknown kind");
    b = good;
    b.push_back(0);
    refused(b, "after the end mark");
    b = good;
    b[16] = 5; // the first message at frame 5, then a key state at frame 2
    refused(b, "frame order");
}

} // namespace
