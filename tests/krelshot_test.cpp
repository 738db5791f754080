// krelshot on images written by the engine's PNG writer: verdicts, exit statuses, the
// difference image, and directories of frames.
#include "engine/platform/platform.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test declares one first, and every path it uses hangs off dir. The process id keeps test
// processes running at once apart, but two Scratch objects alive in one process would share a
// directory and wipe each other's files.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("krelshot_test." + std::to_string(getpid()));
    Scratch() {
        // Clears what an earlier process with the same id may have left if it died before its
        // destructor ran.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
};

// A 4x3 image of one colour with pixel (x, y) changed by `delta` in red.
void WriteImage(const fs::path& path, int w, int h, int x = -1, int y = -1, int delta = 0) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3, 0);
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = 100, rgb[i + 1] = 150, rgb[i + 2] = 200;
    // With the default x of -1 the image stays flat. Pixel (2, 1) at width 4 is pixel 6, so its
    // red byte is at 18. The cast wraps, so delta has to stay within -100 to 155 to mean what it
    // says.
    if (x >= 0) rgb[(size_t(y) * w + x) * 3] = uint8_t(100 + delta);
    std::string why;
    // A failed ASSERT returns from this helper only; the calling test is marked failed but carries
    // on.
    ASSERT_TRUE(krel::plat::WritePng(path.c_str(), w, h, rgb.data(), size_t(w) * 3, false, why))
        << why;
}

struct ToolRun {
    int status;
    std::string out;
};

// The shell splits args, so paths containing spaces would break apart. Stderr is folded into out,
// which lets the cases look for error text and verdicts in one string.
ToolRun Krelshot(const std::string& args) {
    ToolRun r{-1, ""};
    FILE* p = popen((std::string(KRELSHOT_EXE) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    // Drains the pipe to its end before pclose waits, so a talkative child cannot block on a full
    // pipe.
    while (size_t n = fread(buf, 1, sizeof buf, p))
        r.out.append(buf, n);
    const int st = pclose(p);
    // pclose returns a wait status, not an exit code. The -1 for an abnormal end matches none of
    // the statuses expected below.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(Krelshot, ComparesTwoImagesWithinTheTolerance) {
    Scratch s;
    const fs::path a = s.dir / "a.png", b = s.dir / "b.png", small = s.dir / "small.png",
                   junk = s.dir / "junk.png";
    WriteImage(a, 4, 3);
    WriteImage(b, 4, 3, 2, 1, 9); // one pixel, red channel 9 off
    WriteImage(small, 3, 3);
    {
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        std::fputs("not a png", f);
        std::fclose(f);
    }

    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    const std::string ab = a.string() + " " + b.string();
    // Status 0 is a match, 1 a difference, 2 a comparison that could not be made. The tolerance is
    // inclusive: the red difference of 9 passes at 9 and fails at 8. Allowing one pixel also
    // passes, yet that pixel is still counted in the output.
    const Case cases[] = {
        {a.string() + " " + a.string(), 0, "0 pixels differ"},
        {ab, 1,
         "1 pixels differ (largest channel difference 9; tolerance 0, 0 allowed): DIFFERENT"},
        {"-t 9 " + ab, 0, "0 pixels differ"},
        {"--tolerance 8 " + ab, 1, "DIFFERENT"},
        {"--pixels 1 " + ab, 0, "1 pixels differ"},
        {a.string() + " " + small.string(), 1, "sizes differ (4x3 against 3x3)"},
        {a.string() + " " + junk.string(), 2, "junk.png"},
        {a.string() + " " + (s.dir / "missing.png").string(), 2, "missing.png"},
        {"-t 256 " + ab, 2, "tolerance"},
        {a.string(), 2, "usage"},
        {a.string() + " " + s.dir.string(), 2, "two files or two directories"},
    };
    for (const Case& c : cases) {
        const ToolRun r = Krelshot(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}

TEST(Krelshot, DifferenceImageMarksTheDifferingPixels) {
    Scratch s;
    const fs::path a = s.dir / "a.png", b = s.dir / "b.png", d = s.dir / "diff.png";
    WriteImage(a, 4, 3);
    WriteImage(b, 4, 3, 2, 1, 40);
    const ToolRun r = Krelshot("--diff " + d.string() + " " + a.string() + " " + b.string());
    ASSERT_EQ(r.status, 1) << r.out;

    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, d.c_str()));
    // Set after the header read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
    // which depends on it: 4 x 3 x 4 = 48 bytes.
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
    ASSERT_EQ(img.width, 4u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* p = &px[size_t(y * 4 + x) * 4];
            if (x == 2 && y == 1) {
                EXPECT_EQ(p[0], 255);
                EXPECT_EQ(p[1], 0);
            } else {
                // The source has red 100 and green 150, so a plain copy of the pixel would fail
                // here.
                EXPECT_EQ(p[0], p[1]) << x << "," << y; // dimmed grey
                EXPECT_LT(p[0], 100);
            }
        }
}

TEST(Krelshot, ComparesDirectoriesOfFrames) {
    Scratch s;
    // Only want and got are created below; diffs is left for the tool to make.
    const fs::path want = s.dir / "want", got = s.dir / "got", diffs = s.dir / "diffs";
    fs::create_directories(want);
    fs::create_directories(got);
    for (const char* name : {"frame-000001.png", "frame-000002.png"}) {
        WriteImage(want / name, 4, 3);
        WriteImage(got / name, 4, 3);
    }
    ToolRun r = Krelshot("-q " + want.string() + " " + got.string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("2 of 2 frames match"), std::string::npos) << r.out;

    WriteImage(got / "frame-000002.png", 4, 3, 0, 0, 50);
    WriteImage(want / "frame-000003.png", 4, 3);
    r = Krelshot("-d " + diffs.string() + " " + want.string() + " " + got.string());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("1 of 3 frames match"), std::string::npos) << r.out;
    // A frame without a partner counts towards the total as a mismatch, hence 1 of 3.
    EXPECT_NE(r.out.find("frame-000003.png: only in"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(diffs / "frame-000002.png"));
    EXPECT_FALSE(fs::exists(diffs / "frame-000001.png"));
}

TEST(PngWriter, RefusesWhatItCannotWrite) {
    Scratch s;
    const uint8_t rgb[3] = {1, 2, 3};
    std::string why;
    EXPECT_FALSE(
        krel::plat::WritePng((s.dir / "no/such/dir/f.png").c_str(), 1, 1, rgb, 3, false, why));
    EXPECT_NE(why.find("cannot create"), std::string::npos) << why;
    EXPECT_FALSE(krel::plat::WritePng((s.dir / "f.png").c_str(), 0, 1, rgb, 3, false, why));
    // A refused size must leave neither the final file nor a partial one behind.
    EXPECT_FALSE(fs::exists(s.dir / "f.png"));
    EXPECT_FALSE(fs::exists(s.dir / "f.png.part"));
}

} // namespace
