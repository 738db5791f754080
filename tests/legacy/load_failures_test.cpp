// The legacy build keeps no log file: with KREL_LOG=stderr its failed loads write their lines
// (call, file, reason) to standard error, as the current build's do.
#include "legacy_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace krel::testing;

namespace {

class LegacyLoadFailures : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any engine call, because the first test expects a line from a load made ahead
        // of StartLegacy.
        setenv("KREL_LOG", "stderr", 1);
        ::testing::internal::CaptureStderr();
    }
    void TearDown() override {
        krelDestroy();
        // The environment belongs to the whole process, so later tests would otherwise inherit the
        // setting.
        unsetenv("KREL_LOG");
        UseRealClock();
        for (const char* f : {"legacy_cols.fnt", "legacy_cut.fnt", "legacy_art.png"})
            std::remove(f);
    }
    // The engine's lines written to standard error since SetUp.
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        // Fetching the text also ends the capture, so a test can call Lines once, after its last
        // load.
        const std::string err = ::testing::internal::GetCapturedStderr();
        size_t start = 0;
        // Takes whole lines only; text after the last newline is dropped. The 12 is the length of
        // the prefix, which is cut off, and lines without it are skipped.
        for (size_t end; (end = err.find('\n', start)) != std::string::npos; start = end + 1)
            if (err.compare(start, 12, "KestrelLib: ") == 0)
                lines.push_back(err.substr(start + 12, end - start - 12));
        return lines;
    }
};

TEST_F(LegacyLoadFailures, TexturesAndFontsSayWhyTheyGiveNil) {
    EXPECT_EQ(krelAddTexture("legacy_art.tga", 1, 0, tmModulate), nullptr); // before start-up
    StartLegacy();
    WriteFile("legacy_art.png", {0x89, 'P', 'N', 'G'});
    // WidthCount 0; then five widths declared and two present.
    WriteFile("legacy_cols.fnt", {0, 0, 32, 0, 32, 0});
    // Declares 5 widths for codes 32 to 36, but two bytes follow the six-byte header, hence "5
    // widths declared, 2 present".
    WriteFile("legacy_cut.fnt", {5, 0, 32, 0, 36, 0, 100, 100});
    EXPECT_EQ(krelAddTexture("legacy_art.png", 1, 0, tmModulate), nullptr);
    EXPECT_EQ(krelAddTexture("legacy_none.bmp", 1, 0, tmModulate), nullptr);
    // No atlas.tga is written: the metrics are read first, so their fault is the one reported.
    EXPECT_EQ(krelLoadFont("legacy_none.fnt", "atlas.tga"), nullptr);
    EXPECT_EQ(krelLoadFont("legacy_cols.fnt", "atlas.tga"), nullptr);
    EXPECT_EQ(krelLoadFont("legacy_cut.fnt", "atlas.tga"), nullptr);
    const std::vector<std::string> expected = {
        "krelAddTexture(\"legacy_art.tga\") failed: no rendering context yet",
        "krelAddTexture(\"legacy_art.png\") failed: format needs optDevIL (\".png\"; without it "
        "only \".bmp\" and \".tga\" are read)",
        "krelAddTexture(\"legacy_none.bmp\") failed: not found",
        "krelLoadFont(\"legacy_none.fnt\", \"atlas.tga\") failed: not found",
        "krelLoadFont(\"legacy_cols.fnt\", \"atlas.tga\") failed: damaged (WidthCount is 0)",
        "krelLoadFont(\"legacy_cut.fnt\", \"atlas.tga\") failed: damaged (5 widths declared, 2 "
        "present)",
    };
    // Compares the whole list, so a missing, extra or reordered line fails as well.
    EXPECT_EQ(Lines(), expected);
}

TEST_F(LegacyLoadFailures, NothingWithoutTheVariable) {
    // SetUp has set the variable, so it is removed before the engine starts.
    unsetenv("KREL_LOG");
    StartLegacy();
    EXPECT_EQ(krelAddTexture("legacy_none.bmp", 1, 0, tmModulate), nullptr);
    EXPECT_TRUE(Lines().empty());
}

} // namespace
