// krelSaveFrame: the window's frame as a PNG file, from the end-of-frame callback (the frame
// being finished) and between frames (the frame shown).
#include "harness.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace krel::testing;

namespace {

// Renders single-colour frames, saves them with krelSaveFrame and decodes the PNGs through libpng
// to compare size and pixels. One test walks a whole engine life in order: before the window,
// between frames, inside krelRender, with refused paths, and after krelDestroy. The callback takes
// its path from g_inFrame, so that is set before the render.
struct Png {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint32_t At(uint32_t x, uint32_t y) const {
        // Four bytes a pixel in unpadded rows: at width 160, pixel (159, 119) starts at byte
        // 76796, the last one. Alpha is left out of the result.
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool ReadPng(const std::string& path, Png& out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    // Set after the header is read and before PNG_IMAGE_SIZE, which depends on it; libpng converts
    // whatever the file holds to RGBA.
    img.format = PNG_FORMAT_RGBA;
    out.width = img.width;
    out.height = img.height;
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

// The process id keeps test runs in parallel from sharing files.
const std::string g_dir = "/tmp/krel_capture_test." + std::to_string(getpid());
std::string g_inFrame;

void SaveInFrame(uint8_t) {
    EXPECT_EQ(krelSaveFrame(g_inFrame.c_str()), 1);
}

TEST(SaveFrame, WritesTheFrameAsTheWindowShowsIt) {
    EXPECT_EQ(krelSaveFrame((g_dir + "-early.png").c_str()), 0); // no window yet
    TCallProcs procs{};
    StartEngine(optNoLog, &procs, 160, 120);
    krelSetClearColor(1, 0, 0);
    krelRender();
    const std::string shown = g_dir + "-shown.png";
    ASSERT_EQ(krelSaveFrame(shown.c_str()), 1);
    Png png;
    ASSERT_TRUE(ReadPng(shown, png));
    EXPECT_EQ(png.width, 160u);
    EXPECT_EQ(png.height, 120u);
    EXPECT_EQ(png.At(0, 0), 0xFF0000u);
    EXPECT_EQ(png.At(159, 119), 0xFF0000u);

    // From the end-of-frame callback: the frame being finished (blue), not the one shown.
    g_inFrame = g_dir + "-inframe.png";
    krelRegisterProc(1, reinterpret_cast<void*>(SaveInFrame));
    krelSetClearColor(0, 0, 1);
    krelRender();
    krelRegisterProc(1, nullptr);
    ASSERT_TRUE(ReadPng(g_inFrame, png));
    // The frame shown before was red, so saving that one would give 0xFF0000 here.
    EXPECT_EQ(png.At(80, 60), 0x0000FFu);

    EXPECT_EQ(krelSaveFrame((g_dir + "/no/such/dir.png").c_str()), 0);
    EXPECT_EQ(krelSaveFrame(""), 0);
    EXPECT_EQ(krelSaveFrame(nullptr), 0);
    krelDestroy();
    // The same path succeeded earlier, so only the teardown can explain the 0.
    EXPECT_EQ(krelSaveFrame(shown.c_str()), 0); // torn down
    for (const std::string& p : {shown, g_inFrame})
        std::remove(p.c_str());
}

} // namespace
