// Image files: the BMP and TGA readers on good, odd and refused files; krelAddTexture's size
// rules, pixel ownership, exclusive opening and driver compression; the DevIL path and its
// binding failure.
#include "harness.h"
#include "png_fixtures.h"

#include "engine/frame/frame.h"
#include "engine/platform/platform.h"
#include "engine/platform/testhooks.h"
#include "engine/resources/image_files.h"
#include "engine/resources/image_readers.h"
#include "engine/resources/textures.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace krel;
using namespace krel::testing;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

// Writes a 16-bit value low byte first, the order both file formats use: 0x0102 becomes 02 01. It
// overwrites bytes and does not grow the vector, so `at + 1` must already lie inside it.
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Same byte order for 32 bits: byte i takes bits 8i to 8i + 7, so 0xFFFFFFF0 is stored as F0 FF FF
// FF. The four bytes must already exist.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP file: `stored` holds the rows in file order, channels as stored (B G R [A]), without
// padding; each row is padded to 4 bytes. `gap` bytes of 0xEE lie between headers and pixels.
struct Bmp {
    // The tests fill this struct by position, as in {3, 2, 24, 0, 0, rows}, so the order of the
    // fields matters. Negative or absurd sizes are allowed here, because refusing them is the
    // reader's work.
    int32_t width = 1, height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t gap = 0;
    Bytes stored;
    Bytes Build() const {
        // The absolute value keeps the row length meaningful when a test declares a negative
        // width. For width 3 at 24 bits, row is 9 and the next line rounds it up to a stride of
        // 12.
        const size_t row = size_t(std::abs(width)) * bits / 8;
        const size_t stride = (row + 3) & ~size_t(3);
        // The row count comes from the bytes given, not from `height`, so a header can declare a
        // size its data does not fill. A zero width gives a row of 0, which must not become a
        // divisor.
        const size_t rows = row ? stored.size() / row : 0;
        Bytes b(54 + gap, 0);
        b[0] = 'B';
        b[1] = 'M';
        // Everything after the 54 header bytes is the gap. Filling it with 0xEE means that a
        // reader ignoring the pixel-data offset at byte 10 returns visibly wrong pixels instead of
        // zeros.
        std::fill(b.begin() + 54, b.end(), 0xEE);
        Put32(b, 10, 54 + gap);
        Put32(b, 14, 40);
        Put32(b, 18, uint32_t(width));
        Put32(b, 22, uint32_t(height));
        Put16(b, 26, 1);
        Put16(b, 28, bits);
        Put32(b, 30, compression);
        for (size_t r = 0; r < rows; ++r) {
            b.insert(b.end(), stored.begin() + r * row, stored.begin() + (r + 1) * row);
            // Padding is 0xCC rather than zero, so padding taken for pixels shows up in a
            // comparison. With a row of 9 and a stride of 12, three such bytes follow each row.
            b.insert(b.end(), stride - row, 0xCC);
        }
        // The file size is known only once the rows are in place, so this field is written last. A
        // test that resizes the result afterwards leaves the old size in the header.
        Put32(b, 2, uint32_t(b.size()));
        return b;
    }
};

// A TGA file: 18-byte header, `idLength` bytes of image ID, then `body` as given.
struct Tga {
    // Filled by position in the tests, as in {type, width, height, depth, descriptor, colourMap,
    // idLength, body}. Reordering the fields would silently change the files, since nearly all of
    // them are small integers.
    uint8_t type = 2;
    uint16_t width = 1, height = 1;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
    uint8_t colourMap = 0;
    uint8_t idLength = 0;
    Bytes body;
    Bytes Build() const {
        Bytes b(18, 0);
        b[0] = idLength;
        b[1] = colourMap;
        b[2] = type;
        Put16(b, 12, width);
        Put16(b, 14, height);
        b[16] = depth;
        b[17] = descriptor;
        // The image ID sits between the header and the pixels. Its bytes are nonzero, so a reader
        // that fails to skip `idLength` bytes yields wrong colours.
        b.insert(b.end(), idLength, 'I');
        b.insert(b.end(), body.begin(), body.end());
        return b;
    }
};

// A copy of the reader's result that owns its pixels as a vector, so a test can compare them with
// one EXPECT_EQ. `pixels` stays empty when the reader refused the file.
struct Decoded {
    bool ok;
    uint32_t width, height;
    uint8_t bits;
    Bytes pixels;
};

// Runs one of the two readers over a file held in memory, so these tests need neither a window nor
// a disk. The pixel pointer is read only after success; the copied length is width x height x bits
// / 8, which is 18 bytes for 3 x 2 at 24 bits.
Decoded Decode(bool bmp, const Bytes& file) {
    images::DecodedImage img;
    const bool ok = bmp ? images::DecodeBMP(file.data(), file.size(), img)
                        : images::DecodeTGA(file.data(), file.size(), img);
    Decoded d{ok, img.width, img.height, img.bitsPerPixel, {}};
    if (ok)
        d.pixels.assign(img.pixels.get(),
                        img.pixels.get() + size_t(img.width) * img.height * img.bitsPerPixel / 8);
    return d;
}

TEST(BmpReader, DecodesGoodAndOddFiles) {
    // 3 x 2, 24 bits: stored rows of 9 bytes padded to 12.
    const Bytes rows3x2 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // Each stored B G R triple comes out as R G B, so 1 2 3 becomes 3 2 1. The order of the rows
    // is unchanged: the first decoded row is the bottom row of the picture.
    const Bytes rgb3x2 = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16};
    Bmp padded{3, 2, 24, 0, 0, rows3x2};
    Bmp gap = padded;
    gap.gap = 7; // pixel data does not follow the headers directly
    Bmp topDown = padded;
    // Only the height field differs from `padded`, as Build counts rows from the stored bytes. The
    // reader has to swap the two rows to deliver the bottom one first, hence the expected pixels
    // begin with 12 11 10.
    topDown.height = -2; // rows stored top to bottom
    const Bytes rgbTopDown = {12, 11, 10, 15, 14, 13, 18, 17, 16, 3, 2, 1, 6, 5, 4, 9, 8, 7};
    Bmp alpha{2, 1, 32, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The file ends two bytes into the second row: the rest stays zero.
    Bytes shortFile = padded.Build();
    // 54 header bytes, one full row of 12 and two bytes of the next leave 68. Those two bytes are
    // 10 and 11, the blue and green of the fourth pixel, so it decodes to 0 11 10 with its missing
    // red left at zero.
    shortFile.resize(54 + 12 + 2);
    const Bytes rgbShort = {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 11, 10, 0, 0, 0, 0, 0, 0};

    const struct {
        const char* name;
        Bytes file;
        uint32_t w, h;
        uint8_t bits;
        Bytes pixels;
    } cases[] = {
        {"padded rows", padded.Build(), 3, 2, 24, rgb3x2},
        {"pixel-data offset", gap.Build(), 3, 2, 24, rgb3x2},
        {"top-down", topDown.Build(), 3, 2, 24, rgbTopDown},
        {"alpha kept", alpha.Build(), 2, 1, 32, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"ends early", shortFile, 3, 2, 24, rgbShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(true, c.file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        EXPECT_EQ(d.bits, c.bits);
        EXPECT_EQ(d.pixels, c.pixels);
    }
}

TEST(BmpReader, RefusesWhatItCannotRead) {
    // The base for the refusals: 2 x 2 at 24 bits, with rows of 6 bytes padded to 8, 70 bytes in
    // all. The cases change one or two fields or cut the file, so that a refusal points at the
    // rule concerned.
    const Bmp good{2, 2, 24, 0, 0, Bytes(12, 0x40)};
    auto with = [&](auto change) {
        Bmp b = good;
        change(b);
        return b.Build();
    };
    Bytes signature = good.Build();
    signature[1] = 'A';
    Bytes offsetAtEnd = good.Build();
    // The offset equals the file size of 70, so not one pixel byte is left. This is the boundary
    // to the short file that still decodes, where some data remains.
    Put32(offsetAtEnd, 10, uint32_t(offsetAtEnd.size()));
    Bytes offsetHuge = good.Build();
    // An offset this close to the 32-bit limit wraps if a length is added to it in 32 bits:
    // 0xFFFFFFF0 + 16 gives 0, which would look like a valid position.
    Put32(offsetHuge, 10, 0xFFFFFFF0u);
    Bytes truncatedHeader = good.Build();
    truncatedHeader.resize(53);

    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"signature", signature},
        {"8 bits", with([](Bmp& b) { b.bits = 8; })},
        {"16 bits", with([](Bmp& b) { b.bits = 16; })},
        {"RLE compression", with([](Bmp& b) { b.compression = 1; })},
        {"bit fields", with([](Bmp& b) { b.bits = 32, b.compression = 3; })},
        {"zero width", with([](Bmp& b) { b.width = 0; })},
        {"negative width", with([](Bmp& b) { b.width = -2; })},
        {"zero height", with([](Bmp& b) { b.height = 0; })},
        {"most negative height", with([](Bmp& b) { b.height = INT32_MIN; })},
        {"absurd size", with([](Bmp& b) { b.width = b.height = 0x7FFFFFFF; })},
        {"over the size cap", with([](Bmp& b) { b.width = 16384, b.height = 8192; })},
        {"pixel data at the end of the file", offsetAtEnd},
        {"pixel data past the file", offsetHuge},
        {"header cut short", truncatedHeader},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Decode(true, c.file).ok) << c.name;
}

TEST(TgaReader, DecodesRawAndRunLengthImages) {
    // Pixels as stored (B G R); decoded they read R G B.
    const Bytes P = {1, 2, 3}, Q = {4, 5, 6}, R = {7, 8, 9}, S = {10, 11, 12};
    // Joins byte groups in order, so that packet headers and pixels can be listed as they lie in
    // the file.
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Lower-case names are the decoded R G B forms of the upper-case stored pixels, so an expected
    // list can be read against its body letter by letter.
    const Bytes p = {3, 2, 1}, q = {6, 5, 4}, r = {9, 8, 7}, s = {12, 11, 10}, zero = {0, 0, 0};

    Tga raw{2, 2, 2, 24, 0, 0, 0, cat({P, Q, R, S})};
    Tga withId = raw;
    withId.idLength = 5;
    // Descriptor bit 0x10 marks columns stored right to left, and the low value 8 declares eight
    // alpha bits. The expected pixels keep the stored order, so the flag neither mirrors the row
    // nor causes a refusal.
    Tga rightToLeft{2, 2, 1, 32, 0x10 | 8, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // h = 0x82: one pixel written three times, across the end of the first row.
    Tga repeat{10, 2, 2, 24, 0, 0, 0, cat({{0x82}, P, {0x00}, Q})};
    // A raw packet of three pixels across the row end, then a repeat of one.
    Tga rawPacket{10, 2, 2, 24, 0, 0, 0, cat({{0x02}, P, Q, R, {0x80}, S})};
    // Packets that run past the end of the image are cut there.
    Tga cutRepeat{10, 1, 2, 24, 0, 0, 0, cat({{0x85}, P})};
    // Header 0x80 repeats P once, then 0x03 announces four raw pixels although the 2 x 1 image has
    // room for one. Q is taken, and R and S must not be written past the buffer.
    Tga cutRaw{10, 1, 2, 24, 0, 0, 0, cat({{0x80}, P, {0x03}, Q, R, S})};
    // The data ends after two of four pixels: the rest stays zero.
    Tga endsEarly{10, 2, 2, 24, 0, 0, 0, cat({{0x81}, P})};
    // One byte follows the first pixel. It is the blue of the second, which therefore decodes to 0
    // 0 4, and the remaining two pixels stay zero.
    Tga rawEndsEarly{2, 2, 2, 24, 0, 0, 0, cat({P, {4}})};

    const struct {
        const char* name;
        Tga tga;
        Bytes pixels;
    } cases[] = {
        {"uncompressed", raw, cat({p, q, r, s})},
        {"image ID skipped", withId, cat({p, q, r, s})},
        {"right-to-left read as stored", rightToLeft, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"repeat packet across rows", repeat, cat({p, p, p, q})},
        {"raw packet across rows", rawPacket, cat({p, q, r, s})},
        {"repeat cut at the end", cutRepeat, cat({p, p})},
        {"raw packet cut at the end", cutRaw, cat({p, q})},
        {"run-length data ends early", endsEarly, cat({p, p, zero, zero})},
        {"raw data ends early", rawEndsEarly, cat({p, {0, 0, 4}, zero, zero})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(false, c.tga.Build());
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, c.tga.width);
        EXPECT_EQ(d.height, c.tga.height);
        EXPECT_EQ(d.bits, c.tga.depth);
        EXPECT_EQ(d.pixels, c.pixels);
    }
}

TEST(TgaReader, RefusesWhatItCannotRead) {
    const Tga good{2, 1, 1, 24, 0, 0, 0, {1, 2, 3}};
    auto with = [&](auto change) {
        Tga t = good;
        change(t);
        return t.Build();
    };
    Tga idPastEnd = good;
    // Build still writes the 200 ID bytes, so with an empty body the pixel data would start at
    // byte 218, exactly the length of the file.
    idPastEnd.idLength = 200;
    idPastEnd.body.clear();
    Bytes header = good.Build();
    header.resize(17);

    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"top-left origin", with([](Tga& t) { t.descriptor = 0x20; })},
        {"colour map", with([](Tga& t) { t.colourMap = 1; })},
        {"colour-mapped type", with([](Tga& t) { t.type = 1; })},
        {"grey type", with([](Tga& t) { t.type = 3; })},
        {"run-length colour-mapped type", with([](Tga& t) { t.type = 9; })},
        {"run-length grey type", with([](Tga& t) { t.type = 11; })},
        {"16 bits", with([](Tga& t) { t.depth = 16; })},
        {"8 bits", with([](Tga& t) { t.depth = 8; })},
        {"zero width", with([](Tga& t) { t.width = 0; })},
        {"zero height", with([](Tga& t) { t.height = 0; })},
        {"over the size cap", with([](Tga& t) { t.width = t.height = 65535, t.depth = 32; })},
        {"image ID past the end", idPastEnd.Build()},
        {"header cut short", header},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Decode(false, c.file).ok) << c.name;
}

// ---- krelAddTexture ---------------------------------------------------------------------------

constexpr int kWindow = 64;

// Gives each test a fresh directory and an initialised engine with a window, which supplies the GL
// context that uploads and readbacks need. Tests may leave textures behind, since TearDown shuts
// the engine down before it removes the files.
class ImageFiles : public ::testing::Test {
protected:
    // Read by SetUp when it calls krelInit. A derived fixture must change it before calling this
    // SetUp, since later changes would not reach the engine.
    uint16_t options = optNoLog;
    fs::path dir;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Of this process: the same test may run in another process at the same time.
        dir = fs::path(::testing::TempDir()) /
              (std::string("krel_images_") + info->test_suite_name() + "_" + info->name() + "_" +
               std::to_string(getpid()));
        // Process IDs are reused, so a directory left by an interrupted run could carry the same
        // name. Emptying it first keeps stale files out of the test.
        fs::remove_all(dir);
        fs::create_directories(dir);
        UseTestClock();
        ASSERT_NE(krelInit(options, nullptr, 0, 0, kWindow, kWindow, "images", 0), 0u);
    }
    void TearDown() override {
        krelDestroy();
        fs::remove_all(dir);
    }
    // The temporary stream is flushed and closed at the end of its statement, so the file is
    // complete when the path is returned. A file of the same name is overwritten, which lets loops
    // reuse one name; subdirectories must exist beforehand.
    std::string Write(const std::string& name, const Bytes& bytes) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
};

// A 24-bit BMP of one colour (R, G, B).
Bytes SolidBmp(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    Bmp bmp{w, h, 24, 0, 0, {}};
    // The product is taken in 64 bits, so it cannot overflow a 32-bit int. The colour is stored as
    // b, g, r, because Bmp expects the channels in file order.
    for (int64_t i = 0; i < int64_t(w) * h; ++i)
        bmp.stored.insert(bmp.stored.end(), {b, g, r});
    return bmp.Build();
}

TEST_F(ImageFiles, ScalesToPowerOfTwoSizesWithoutMipmaps) {
    // Without mipmaps, sides that are not powers of two go to the next listed size: 100 x 50 to
    // 128 x 64, and 1 x 3 to 2 x 4, where the side of 1 grows too. 1 x 4 stays as it is. 8192 x 1
    // is scaled although both sides are powers of two, because its width comes down to 4096. With
    // mipmaps the record keeps the file's own size.
    const struct {
        int32_t w, h;
        bool mipmaps;
        uint32_t recordW, recordH;
    } cases[] = {
        {100, 50, false, 128, 64}, {100, 50, true, 100, 50},  {1, 3, false, 2, 4},
        {1, 4, false, 1, 4},       {8192, 1, false, 4096, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.mipmaps ? " mip" : ""));
        const std::string path = Write("solid.bmp", SolidBmp(c.w, c.h, 10, 200, 30));
        PTexture t = krelAddTexture(path.c_str(), tfLinear, tmModulate, tcqNone, 0, 0, c.mipmaps);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Width, c.recordW);
        EXPECT_EQ(t->Height, c.recordH);
        EXPECT_EQ(t->BitsPerPixel, 24);
        EXPECT_NE(t->Pixels, nullptr);
        GLint w = 0, h = 0;
        const Bytes level0 = ReadTextureLevel(t, 0, w, h);
        if (!c.mipmaps) {
            EXPECT_EQ(w, GLint(c.recordW));
            EXPECT_EQ(h, GLint(c.recordH));
            // The kept copy is the uploaded (scaled) image.
            const uint8_t* kept = static_cast<const uint8_t*>(t->Pixels);
            // Looks at the green of the last pixel in a tightly packed 24-bit image. For 128 x 64
            // the index is 8191 x 3 + 1 = 24574, so a kept copy still in the file's 100 x 50 size
            // would be too small for it.
            EXPECT_EQ(kept[(size_t(w) * h - 1) * 3 + 1], 200);
        }
        ASSERT_FALSE(level0.empty());
        // Levels are read back with four bytes per pixel, so the last four bytes are the red,
        // green, blue and alpha of the last pixel. Wrongly aligned rows would tend to show there
        // first.
        EXPECT_EQ(level0[level0.size() - 4], 10); // scaling keeps a solid colour
        EXPECT_EQ(level0[level0.size() - 3], 200);
        EXPECT_EQ(level0[level0.size() - 2], 30);
    }
}

TEST_F(ImageFiles, UploadsReaderPixelsAndHonoursFreePixels) {
    // 2 x 2 images (rows of 6 bytes for 24 bits), already of power-of-two size.
    Bmp bmp{2, 2, 24, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    // Header 0x83 repeats one pixel four times and so fills the 2 x 2 image. Its stored bytes 30
    // 20 10 40 are B G R A, and become 10 20 30 40.
    Tga tga{10, 2, 2, 32, 8, 0, 0, {0x83, 30, 20, 10, 40}};
    const struct {
        const char* name;
        Bytes file;
        uint8_t bits;
        Bytes rgb; // as kept in Pixels
    } cases[] = {
        {"a.bmp", bmp.Build(), 24, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        {"a.tga",
         tga.Build(),
         32,
         {10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.file);
        // The last three arguments are the alpha flag, the free-pixels flag and the mipmap flag.
        // This load keeps its pixels; the later one with the middle flag set must end with a null
        // Pixels but the same uploaded image.
        PTexture kept = krelAddTexture(path.c_str(), tfNearest, tmReplace, tcqNone, 1, 0, 0);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->BitsPerPixel, c.bits);
        EXPECT_EQ(kept->Alpha, 1);
        EXPECT_EQ(kept->ILImage, 0u);
        ASSERT_NE(kept->Pixels, nullptr);
        EXPECT_EQ(Bytes(static_cast<uint8_t*>(kept->Pixels),
                        static_cast<uint8_t*>(kept->Pixels) + c.rgb.size()),
                  c.rgb);
        GLint w = 0, h = 0;
        const Bytes level0 = ReadTextureLevel(kept, 0, w, h);
        const unsigned n = c.bits / 8;
        // The readback has four bytes per pixel and the kept copy has n, so the two indices
        // advance differently: for 24 bits, the red of pixel 1 is byte 4 in the level but byte 3
        // in the copy.
        for (size_t px = 0; px < 4; ++px)
            for (unsigned ch = 0; ch < n; ++ch)
                EXPECT_EQ(level0[px * 4 + ch], c.rgb[px * n + ch]) << px << "/" << ch;

        PTexture freed = krelAddTexture(path.c_str(), tfNearest, tmReplace, tcqNone, 0, 1, 0);
        ASSERT_NE(freed, nullptr);
        EXPECT_EQ(freed->Pixels, nullptr);
        EXPECT_EQ(ReadTextureLevel(freed, 0, w, h), level0);
        krelDeleteTexture(kept); // frees the engine's pixel copy with the record
    }
}

TEST_F(ImageFiles, RefusedFilesCreateNothing) {
    const Bytes good = SolidBmp(2, 2, 1, 2, 3);
    // The name passes the extension test, so this case has to be refused when the path is opened
    // as a file.
    fs::create_directories(dir / "folder.bmp");
    fs::create_directories(dir / "v1.0");
    Bytes corrupt = good;
    corrupt[0] = 'X';
    const std::string cases[] = {
        (dir / "missing.bmp").string(),
        (dir / "folder.bmp").string(), // a directory
        Write("capital.BMP", good),    // extensions compare case-sensitively
        Write("other.png", good),
        Write("v1.0/noextension", good), // the dot belongs to a directory
        Write("corrupt.bmp", corrupt),
        Write("topleft.tga", Tga{2, 1, 1, 24, 0x20, 0, 0, {1, 2, 3}}.Build()),
    };
    for (const std::string& path : cases)
        EXPECT_EQ(krelAddTexture(path.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, 0), nullptr)
            << path;
    EXPECT_EQ(krelAddTexture(nullptr, tfLinear, tmModulate, tcqNone, 0, 1, 0), nullptr);
    // A refused load must leave no record behind, wherever in the load it failed.
    EXPECT_TRUE(textures::Table().empty());
}

TEST_F(ImageFiles, AFileHeldOpenByTheEngineCannotBeRead) {
    const std::string path = Write("held.tga", Tga{2, 1, 1, 24, 0, 0, 0, {1, 2, 3}}.Build());
    // Holds the file through the same platform call a second open would use. While the handle is
    // held, another exclusive open returns -1 even within this process, and loading the texture
    // fails; after CloseFile the same load succeeds, so the file itself was good.
    const int32_t held = plat::OpenFileExclusive(path.c_str());
    ASSERT_GE(held, 0);
    EXPECT_EQ(plat::OpenFileExclusive(path.c_str()), -1);
    EXPECT_EQ(krelAddTexture(path.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, 0), nullptr);
    plat::CloseFile(held);
    EXPECT_NE(krelAddTexture(path.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, 0), nullptr);
    EXPECT_EQ(plat::OpenFileExclusive(dir.c_str()), -1) << "a directory is no file";
}

TEST_F(ImageFiles, MipmapsCompleteMipmappedFilters) {
    const std::string path = Write("red.bmp", SolidBmp(4, 4, 255, 0, 0));
    PTexture withLevels = krelAddTexture(path.c_str(), tfMMLinear, tmModulate, tcqNone, 0, 1, 1);
    PTexture without = krelAddTexture(path.c_str(), tfMMLinear, tmModulate, tcqNone, 0, 1, 0);
    ASSERT_NE(withLevels, nullptr);
    ASSERT_NE(without, nullptr);
    GLint w = 0, h = 0;
    // A 4 x 4 image has levels of 4, 2 and 1, so a width of 1 at level 2 shows that the chain is
    // complete. A mipmapped filter needs that: GL treats a texture lacking levels as if texturing
    // were off.
    ReadTextureLevel(withLevels, 2, w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(DrawTexturedCentre(withLevels, kWindow), 0xFF0000u);
    EXPECT_EQ(DrawTexturedCentre(without, kWindow), 0xFFFFFFu)
        << "one level only: drawn untextured";
}

// The driver's largest texture side.
uint32_t MaxSide() {
    // Needs a current GL context, so it can be called only after krelInit. The zero start value
    // makes a failed query show up in the tests' check for at least 4096.
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return uint32_t(side);
}

// A BMP header declaring w x h, followed by `tail` bytes of pixel data only.
Bytes ShortBmp(int32_t w, int32_t h, uint16_t bits, size_t tail) {
    // With no stored rows Build returns the 54 header bytes alone, whatever size they declare. The
    // tail then makes a file that has some pixel data, which the readers accept as one that ends
    // early.
    Bytes b = Bmp{w, h, bits, 0, 0, {}}.Build();
    b.resize(b.size() + tail, 0x40);
    return b;
}

TEST_F(ImageFiles, SidesAndLoadSizeAreCheckedBeforeScalingOrMipmaps) {
    const uint32_t maxSide = MaxSide();
    ASSERT_GE(maxSide, 4096u);
    // The tall image would decode to 201,326,592 bytes, less than the 267,300,000 of the 9000 x
    // 9900 one, so its side is what rules it out. One past the driver's side is refused although
    // scaling would have shrunk it: the limit applies to the size in the file.
    const struct {
        const char* what;
        Bytes file;
        bool mipmaps;
        bool loads;
    } cases[] = {
        // 58 bytes, 1 x 67,108,864: its side is far beyond the driver's.
        {"tall, mipmaps", ShortBmp(1, 67108864, 24, 4), true, false},
        {"tall", ShortBmp(1, 67108864, 24, 4), false, false},
        // 55 bytes, 9000 x 9900 x 24 bits: within the readers' cap, but scaling it would need
        // far more than the load may take.
        {"large, scaled", ShortBmp(9000, 9900, 24, 1), false, false},
        {"large, mipmaps", ShortBmp(9000, 9900, 24, 1), true, false},
        {"one past the driver's side", ShortBmp(int32_t(maxSide) + 1, 1, 24, 3), false, false},
        {"the driver's side", ShortBmp(int32_t(maxSide), 1, 24, 3), false, true},
        {"the driver's side, mipmaps", ShortBmp(int32_t(maxSide), 1, 24, 3), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write("hostile.bmp", c.file);
        PTexture t = krelAddTexture(path.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, c.mipmaps);
        EXPECT_EQ(t != nullptr, c.loads);
        // In the refused cases t is null, and the call is made all the same. The table must be
        // empty after the loop, so each loaded texture is gone by then.
        krelDeleteTexture(t);
    }
    EXPECT_TRUE(textures::Table().empty());
    // Ties the refusal of the large image to the load limit itself: 3 is its bytes per pixel and
    // 55 its file size. If the limit is raised above this peak, the cases above need larger sizes.
    EXPECT_GT(images::LoadPeakBytes(9000, 9900, 3, 55, false, maxSide), images::kMaxLoadBytes);
}

TEST_F(ImageFiles, DriverCompressesOnUploadWhenAsked) {
    if (!Frame().textureCompression || !Frame().s3tc) GTEST_SKIP() << "driver without S3TC";
    const std::string path = Write("c.bmp", SolidBmp(8, 8, 0, 0, 255));
    for (uint8_t mipmaps : {0, 1}) {
        PTexture t =
            krelAddTexture(path.c_str(), tfLinear, tmModulate, tcqRGBA_DXT5, 0, 1, mipmaps);
        ASSERT_NE(t, nullptr);
        GLint compressed = 0, format = 0;
        // The level queries below read whichever texture is bound, so the new one has to be bound
        // first.
        glBindTexture(GL_TEXTURE_2D, t->GLTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(compressed, GL_TRUE);
        EXPECT_EQ(format, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
        GLint w = 0, h = 0;
        // DXT5 is lossy, but pure blue survives it: the 5-6-5 block colours hold full blue as 31
        // of 31, which expands to 255 again. Other colours might need a tolerance here.
        EXPECT_EQ(ReadTextureLevel(t, 0, w, h)[2], 255);
    }
}

// ---- DevIL -----------------------------------------------------------------------------------

class DevILFiles : public ImageFiles {
protected:
    void SetUp() override {
        // Set before the base SetUp, whose krelInit call binds DevIL. The engine drops the option
        // when binding fails, so checking it afterwards stops the tests early if the library is
        // absent.
        options = optNoLog | optDevIL;
        ImageFiles::SetUp();
        ASSERT_TRUE(HasOption(optDevIL)) << "libIL.so.1 could not be bound";
    }
    // A PNG whose top row is red, green and whose bottom row is blue, white (written top down).
    std::string WritePng(const std::string& name, int w = 2, int h = 2) {
        Image img;
        img.width = w;
        img.height = h;
        // The image starts opaque white and only the first two pixels of the top and bottom rows
        // are replaced. With a height of 1 both rows are the same one, and the bottom colours win.
        img.rgba.assign(size_t(w) * h * 4, 255);
        const uint8_t top[2][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}};
        const uint8_t bottom[2][4] = {{0, 0, 255, 255}, {255, 255, 255, 128}};
        for (int x = 0; x < 2 && x < w; ++x) {
            std::memcpy(&img.rgba[size_t(x) * 4], top[x], 4);
            std::memcpy(&img.rgba[(size_t(h - 1) * w + x) * 4], bottom[x], 4);
        }
        const std::string path = (dir / name).string();
        // EXPECT rather than ASSERT, as gtest's fatal checks can only be used in functions that
        // return void.
        EXPECT_TRUE(SavePng(path, img));
        return path;
    }
};

TEST_F(DevILFiles, LoadsAPngBottomRowFirstAndKeepsItsData) {
    const std::string path = WritePng("image.png");
    PTexture t = krelAddTexture(path.c_str(), tfNearest, tmModulate, tcqNone, 1, 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->BitsPerPixel, 32);
    EXPECT_NE(t->ILImage, 0u);
    ASSERT_NE(t->Pixels, nullptr);
    // The first stored row is the image's bottom row, as with the engine's own readers.
    const Bytes expected = {0, 0, 255, 255, 255, 255, 255, 128, 255, 0, 0, 255, 0, 255, 0, 255};
    const auto* pixels = static_cast<const uint8_t*>(t->Pixels);
    EXPECT_EQ(Bytes(pixels, pixels + 16), expected) << "Pixels is the DevIL image's data";
    GLint w = 0, h = 0;
    EXPECT_EQ(ReadTextureLevel(t, 0, w, h), expected);
    // These pixels belong to the DevIL image and go with it. Were they counted as the engine's,
    // deleting the record would free the same memory twice.
    EXPECT_FALSE(textures::PixelsOwnedByEngine(t));
    krelDeleteTexture(t); // deleting the DevIL image releases the data
    EXPECT_TRUE(textures::Table().empty());

    PTexture freed = krelAddTexture(path.c_str(), tfNearest, tmModulate, tcqNone, 1, 1, 0);
    ASSERT_NE(freed, nullptr);
    EXPECT_EQ(freed->Pixels, nullptr);
    // With the pixels given up at load time there is no reason to keep the DevIL image, so the
    // record holds neither, while the uploaded level stays complete.
    EXPECT_EQ(freed->ILImage, 0u);
    EXPECT_EQ(ReadTextureLevel(freed, 0, w, h), expected);
}

TEST_F(DevILFiles, KeepsTheTransparencyOfPaletteAndGreyImages) {
    using namespace pngtest;
    // Rows of the engine's layout (bottom first) from rows given top first.
    auto bottomFirst = [](const Bytes& topFirst, size_t rowBytes) {
        Bytes out;
        // The test `row-- > 0` lets an unsigned index run down to 0 without wrapping. 32 bytes in
        // rows of 16 come out as row 1, then row 0; a single row is returned unchanged.
        for (size_t row = topFirst.size() / rowBytes; row-- > 0;)
            out.insert(out.end(), topFirst.begin() + ptrdiff_t(row * rowBytes),
                       topFirst.begin() + ptrdiff_t((row + 1) * rowBytes));
        return out;
    };
    Png grey;
    grey.width = 4;
    grey.colour = Grey;
    grey.rows = {{0, 80, 160, 255}};
    Png greyKey = grey; // grey 80 is transparent
    // PNG gives the transparent grey as a 16-bit sample with the high byte first, so 80 is written
    // as 0, 80.
    greyKey.transparency = {0, 80};
    const Bytes opaqueGrey = {0,   0,   0,   255, 80,  80,  80,  255,
                              160, 160, 160, 255, 255, 255, 255, 255};
    Bytes keyedGrey = opaqueGrey;
    // Byte 7 is the alpha of the second pixel, 1 x 4 + 3. Its grey stays 80, so the key must
    // change the alpha and leave the colour alone.
    keyedGrey[7] = 0;
    const struct {
        const char* name;
        Bytes file;
        uint8_t bits;
        Bytes rgba; // top row first
    } cases[] = {
        {"palette.png", PalettePng(8).Build(), 32, PaletteRgba()},
        {"palette4.png", PalettePng(4).Build(), 32, PaletteRgba()},
        {"grey.png", grey.Build(), 24, opaqueGrey},
        {"greykey.png", greyKey.Build(), 32, keyedGrey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.file);
        PTexture t = krelAddTexture(path.c_str(), tfNearest, tmModulate, tcqNone, 1, 1, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->BitsPerPixel, c.bits);
        GLint w = 0, h = 0;
        const Bytes level0 = ReadTextureLevel(t, 0, w, h);
        ASSERT_EQ(w, 4);
        EXPECT_EQ(level0, bottomFirst(c.rgba, 4 * 4));
    }
    // Drawn, a transparent palette entry shows what lies behind it (black), not its colour.
    Png transparentRed = PalettePng();
    transparentRed.width = transparentRed.height = 1;
    transparentRed.rows = {{0}};
    // The path string made by Write is a temporary that lives until the whole call has finished,
    // so its c_str() is valid for the load.
    PTexture t = krelAddTexture(Write("red.png", transparentRed.Build()).c_str(), tfNearest,
                                tmModulate, tcqNone, 1, 1, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(DrawTexturedCentre(t, kWindow), 0x000000u);
}

TEST_F(DevILFiles, ANameLongerThanTheEngineTestsIsRefused) {
    // The first 255 characters name a PNG; the whole name, in the same directory, a FIFO that
    // would block a reader for ever.
    ASSERT_LT(dir.string().size(), 200u);
    // The directory name is padded so that `sub` is 231 characters long. Adding "/image" makes
    // 237, and x's fill the path to 300, so a cut at 255 falls 18 x's into the file name. Both
    // names thus share one directory, as the check on the parent path confirms.
    const fs::path sub = dir / std::string(230 - dir.string().size(), 'd');
    fs::create_directories(sub);
    std::string full = (sub / "image").string();
    full += std::string(300 - full.size(), 'x');
    ASSERT_GT(full.size(), 255u);
    const std::string prefix = full.substr(0, 255);
    ASSERT_EQ(fs::path(prefix).parent_path(), sub);
    WritePng(fs::relative(prefix, dir).string());
    ASSERT_EQ(mkfifo(full.c_str(), 0600), 0);
    // A writer that gets in only when something reads the FIFO, and then ends that read.
    std::atomic<bool> done{false}, read{false};
    // Without this thread, a load that opened the FIFO would hang the test. A non-blocking open
    // for writing succeeds only while a reader has the FIFO open, so success proves it was read,
    // and closing at once gives that reader its end of file.
    std::thread writer([&] {
        while (!done) {
            const int fd = open(full.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                read = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // A fatal check would return here with the thread still running, and destroying a joinable
    // std::thread ends the program.
    EXPECT_EQ(krelAddTexture(full.c_str(), tfNearest, tmModulate, tcqNone, 1, 0, 0), nullptr);
    // The writer loops until it sees this flag, so it has to be set before the join. `read` is
    // checked after the join, when it can no longer change.
    done = true;
    writer.join();
    EXPECT_FALSE(read) << "the FIFO was opened";
    // The name the engine tests is read as ever.
    EXPECT_NE(krelAddTexture(prefix.c_str(), tfNearest, tmModulate, tcqNone, 1, 0, 0), nullptr);
}

TEST_F(DevILFiles, ReadsACapitalisedExtensionAndScalesIntoAnEngineBuffer) {
    // The engine's own readers refuse this name for its capitals; with DevIL bound it loads. The
    // first byte is 9, the red, so pixels from DevIL are kept in R G B order too.
    const std::string bmp = Write("capital.BMP", SolidBmp(2, 2, 9, 8, 7));
    PTexture t = krelAddTexture(bmp.c_str(), tfNearest, tmModulate, tcqNone, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->BitsPerPixel, 24);
    EXPECT_EQ(static_cast<const uint8_t*>(t->Pixels)[0], 9);

    // Scaling replaces DevIL's data by an engine buffer; the DevIL image stays until deletion.
    const std::string png = WritePng("odd.png", 3, 3);
    PTexture scaled = krelAddTexture(png.c_str(), tfNearest, tmModulate, tcqNone, 0, 0, 0);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->Width, 4u);
    EXPECT_EQ(scaled->Height, 4u);
    EXPECT_NE(scaled->ILImage, 0u);
    EXPECT_TRUE(textures::PixelsOwnedByEngine(scaled));
    krelDeleteTexture(scaled);
    // The scaled texture's record is gone, and the one left is the capital.BMP texture, which was
    // not deleted.
    EXPECT_EQ(textures::Table().size(), 1u);
}

TEST_F(DevILFiles, SidesAreCheckedBeforeDevILReadsAndBeforeScaling) {
    const uint32_t maxSide = MaxSide();
    // A header beyond the limits never reaches DevIL, which would allocate what it says.
    Bytes tga = Tga{2, 65535, 65535, 24, 0, 0, 0, {}}.Build();
    tga.push_back(0); // 19 bytes
    // Declared sizes against a few real bytes: 32768 x 65536 is 2,147,483,648 pixels, and 46341 x
    // 46341 x 3 is 6,442,464,843 bytes, above the 4,294,967,295 that 32 bits can hold.
    const std::string headers[] = {
        Write("huge.tga", tga),
        Write("huge.bmp", ShortBmp(32768, 65536, 32, 8)), // 62 bytes, 2^31 pixels
        // 46341 x 46341 x 3 bytes overflow 32 bits: DevIL's own reader writes past its buffer.
        Write("overflow.bmp", ShortBmp(46341, 46341, 24, 8)),
    };
    for (const std::string& path : headers)
        for (uint8_t mipmaps : {0, 1})
            EXPECT_EQ(krelAddTexture(path.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, mipmaps),
                      nullptr)
                << path << (mipmaps ? " with mipmaps" : "");

    // Other formats are checked as DevIL read them, before conversion and scaling.
    const std::string wide = WritePng("wide.png", int(maxSide) + 1, 1);
    // Exactly the driver's side, so together with the image one pixel wider it pins the limit from
    // both sides, with and without mipmaps.
    const std::string widest = WritePng("widest.png", int(maxSide), 1);
    for (uint8_t mipmaps : {0, 1}) {
        EXPECT_EQ(krelAddTexture(wide.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, mipmaps),
                  nullptr);
        EXPECT_NE(krelAddTexture(widest.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, mipmaps),
                  nullptr);
    }
    // The two loads of the widest image, one per mipmap setting, are the only records.
    EXPECT_EQ(textures::Table().size(), 2u);
}

TEST_F(DevILFiles, ClearingReleasesDevILOnlyWhenThereWereTextures) {
    const std::string path = WritePng("image.png");
    // Clearing an empty table must not unbind the library, or the load that follows would fail.
    krelClearTextures(); // empty table: DevIL stays bound
    EXPECT_TRUE(images::DevILBound());
    ASSERT_NE(krelAddTexture(path.c_str(), tfNearest, tmModulate, tcqNone, 0, 0, 0), nullptr);
    krelClearTextures();
    EXPECT_FALSE(images::DevILBound());
    // The option stays set although the library is released, so it does not tell whether DevIL can
    // be used; DevILBound does. A PNG load after the release returns null rather than binding
    // DevIL again.
    EXPECT_TRUE(HasOption(optDevIL));
    EXPECT_EQ(krelAddTexture(path.c_str(), tfNearest, tmModulate, tcqNone, 0, 0, 0), nullptr);
}

// RecordBox receives no context argument, so its results go into this global. It outlives a test
// run, which is why the test clears it first. The texts are copied into strings, so the caller's
// pointers need not stay valid.
std::vector<std::pair<std::string, std::string>> g_boxes;
void RecordBox(const char* text, const char* caption) {
    g_boxes.emplace_back(text, caption);
}

TEST(DevILBinding, FailureShowsAMessageAndFallsBackToTheEngineReaders) {
    g_boxes.clear();
    plat::test::SetMessageBoxHandler(RecordBox);
    // Both hooks must be in place before krelInit, because binding is tried there and the message
    // box appears during that call.
    images::test::SetDevILLibraryName("libKrelNoSuchLibrary.so.1");
    UseTestClock();
    ASSERT_NE(krelInit(optNoLog | optDevIL, nullptr, 0, 0, kWindow, kWindow, "devil", 0), 0u);
    // The hooks are reset before the fatal check on the number of boxes, so a failure there does
    // not leave them set for the next test.
    images::test::SetDevILLibraryName(nullptr);
    plat::test::SetMessageBoxHandler(nullptr);

    ASSERT_EQ(g_boxes.size(), 1u);
    // The message names libIL.so.1 although the test substituted another library name, so its text
    // does not follow the name that was tried.
    EXPECT_EQ(g_boxes[0].first, "Could not load DevIL from libIL.so.1");
    EXPECT_EQ(g_boxes[0].second, "Krel");
    EXPECT_FALSE(HasOption(optDevIL));
    // This test does not use the fixture, so it builds its own path, with the process ID to keep
    // parallel runs apart, and shuts down and deletes the file itself.
    const fs::path path = fs::path(::testing::TempDir()) /
                          ("krel_devil_fallback_" + std::to_string(getpid()) + ".bmp");
    const Bytes bmp = SolidBmp(2, 2, 1, 2, 3);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    // With the option cleared, the engine's BMP reader takes over, so a failed binding costs the
    // extra formats but not this one.
    EXPECT_NE(krelAddTexture(path.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, 0), nullptr);
    krelDestroy();
    fs::remove(path);
}

} // namespace
