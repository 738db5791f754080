// krelpak: its S3TC encoder (checked against the engine's decoders), its command line, and packs
// written by the program and read back through the library.
#include "harness.h"
#include "pack_fixtures.h"
#include "png_fixtures.h"

#include "engine/frame/frame.h"
#include "engine/resources/dxt.h"
#include "engine/resources/image_readers.h"
#include "tools/krelpak/dxt_encoder.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace krel;
using namespace krel::testing;
using namespace packtest;
using krelpak::BlockFormat;

namespace {

// ---- Encoder ---------------------------------------------------------------------------------

// Encodes RGBA pixels and decodes them again with the engine's decoder; RGBA out.
std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h,
                               BlockFormat format) {
    // The encoder reads tightly packed RGBA rows, so the input must hold w * h * 4 bytes; the
    // tests build it that way.
    const std::vector<uint8_t> blocks = krelpak::EncodeBlocks(rgba.data(), w, h, format);
    // Blocks cover 4 x 4 pixels and partial ones count in full: a 5 x 3 image needs two blocks, 16
    // bytes as DXT1 or 32 as DXT3 and DXT5.
    EXPECT_EQ(blocks.size(), dxt::BlockDataSize(w, h, krelpak::BlockBytes(format)));
    std::vector<uint8_t> out(size_t(w) * h * 4);
    // DXT1 and DXT1Alpha share one decoder. Whether a block has a transparent entry is written in
    // the block itself, by the order of its two end colours, so the encoder alone decides it and
    // the decoder needs no hint.
    const auto decode = format == BlockFormat::DXT3   ? dxt::DecodeDXT3
                        : format == BlockFormat::DXT5 ? dxt::DecodeDXT5
                                                      : dxt::DecodeDXT1;
    EXPECT_TRUE(
        decode(blocks.data(), blocks.size(), out.data(), out.size(), int32_t(w), int32_t(h)));
    // The decoder leaves blue first; swapping bytes 0 and 2 of a pixel gives RGBA again, so
    // callers can compare directly with their source.
    for (size_t i = 0; i < out.size(); i += 4)
        std::swap(out[i], out[i + 2]);
    return out;
}

const BlockFormat kAllFormats[] = {BlockFormat::DXT1, BlockFormat::DXT1Alpha, BlockFormat::DXT3,
                                   BlockFormat::DXT5};

// One step of the 5-bit colour fields: what the format's quantisation may cost a colour that a
// block can hold (the engine widens the fields by a shift, so 255 comes back as 248).
constexpr int kColourStep = 8;

// Each image goes through encoder and decoder and is then compared pixel by pixel. The palettes
// hold colours a block can represent, so whatever error remains must come from the format's field
// widths and not from a poor choice of end colours.
TEST(DXTEncoder, BlocksDecodeToTheirColoursWithinQuantisation) {
    using RGBA = std::array<uint8_t, 4>;
    const RGBA red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    const RGBA black{0, 0, 0, 255}, white{255, 255, 255, 255};
    const RGBA cyanHidden{0, 255, 255, 0}; // fully transparent: its colour is never seen
    struct Case {
        const char* what;
        // Only formats that can hold the palette are listed. Four shades plus a transparent pixel
        // need DXT3 or DXT5, because a DXT1 block with a transparent entry has only three colours
        // left; that case therefore has its own row with three shades.
        std::vector<BlockFormat> formats;
        uint32_t width, height;
        std::vector<RGBA> palette;
        const char* pattern; // one palette index per pixel, rows in block order
    };
    const Case cases[] = {
        // Colours that differ in hue only must not meet in one purple.
        {"half red, half blue",
         {BlockFormat::DXT1, BlockFormat::DXT1Alpha, BlockFormat::DXT3, BlockFormat::DXT5},
         4,
         4,
         {red, blue},
         "0011001100110011"},
        {"red and green checker",
         {BlockFormat::DXT1, BlockFormat::DXT5},
         4,
         4,
         {red, green},
         "0101101001011010"},
        {"black and white, partial blocks",
         {BlockFormat::DXT1, BlockFormat::DXT3},
         5,
         3,
         {black, white},
         "010100101101010"},
        {"four shades on a line",
         {BlockFormat::DXT1, BlockFormat::DXT3, BlockFormat::DXT5},
         4,
         4,
         {{255, 0, 0, 255}, {170, 0, 0, 255}, {85, 0, 0, 255}, black},
         "0123012301230123"},
        // Transparent pixels beside the visible ones leave the visible colours alone.
        {"four shades beside transparent cyan",
         {BlockFormat::DXT3, BlockFormat::DXT5},
         4,
         4,
         {{255, 0, 0, 255}, {170, 0, 0, 255}, {85, 0, 0, 255}, black, cyanHidden},
         "0123401234012344"},
        {"three shades beside transparent cyan",
         {BlockFormat::DXT1Alpha},
         4,
         4,
         {{255, 0, 0, 255}, {128, 0, 0, 255}, black, cyanHidden},
         "0123012301230123"},
        {"alpha steps",
         {BlockFormat::DXT3, BlockFormat::DXT5},
         4,
         4,
         {{200, 100, 50, 255}, {200, 100, 50, 136}, {200, 100, 50, 68}, {200, 100, 50, 17}},
         "0000111122223333"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image;
        // A digit is an index into the palette, so a palette can have at most ten colours. With
        // {red, blue}, "01" becomes the eight bytes 255 0 0 255 0 0 255 255.
        for (const char* p = c.pattern; *p; ++p) {
            const RGBA& px = c.palette[size_t(*p - '0')];
            image.insert(image.end(), px.begin(), px.end());
        }
        // Guards the table itself: the pattern needs one digit per pixel, 15 digits or 60 bytes
        // for the 5 x 3 case. A short one would let the encoder read past the end of the image.
        ASSERT_EQ(image.size(), size_t(c.width) * c.height * 4) << c.what;
        for (BlockFormat f : c.formats) {
            SCOPED_TRACE(::testing::Message() << c.what << ", format " << int(f));
            const std::vector<uint8_t> out = RoundTrip(image, c.width, c.height, f);
            for (size_t k = 0; k < out.size() / 4; ++k) {
                const uint8_t* want = &image[k * 4];
                const uint8_t* got = &out[k * 4];
                const int alpha = want[3];
                // Plain DXT1 has to come back opaque. With one-bit alpha the cut lies at 128. DXT3
                // stores 4 bits, whose steps are 17 apart over 0 to 255, so the nearest one is at
                // most 8 away; DXT5 interpolates between two 8-bit end values and is held to 4.
                if (f == BlockFormat::DXT1)
                    EXPECT_EQ(got[3], 255) << "pixel " << k;
                else if (f == BlockFormat::DXT1Alpha)
                    EXPECT_EQ(got[3], alpha < 128 ? 0 : 255) << "pixel " << k;
                else
                    EXPECT_NEAR(got[3], alpha, f == BlockFormat::DXT3 ? 8 : 4) << "pixel " << k;
                // A pixel that decodes as transparent has lost its colour in DXT1Alpha, and one
                // with alpha 0 shows none in the other formats, so the encoder may store whatever
                // suits the visible pixels.
                if (alpha == 0 || (f == BlockFormat::DXT1Alpha && alpha < 128)) continue;
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(got[ch], want[ch], kColourStep)
                        << "pixel " << k << " channel " << ch;
            }
        }
    }
}

TEST(DXTEncoder, SmoothImagesStayClose) {
    // Colours on one line through RGB (what a block can hold) and colours spread over a plane
    // (what it can only approximate); alpha a ramp of its own. Colour errors count where the
    // pixel is at least half opaque: fainter ones weigh less in the fit, as they do on screen.
    constexpr uint32_t kW = 32, kH = 32;
    struct Case {
        const char* what;
        // False makes all three channels depend on x + y alone, which is one line through RGB.
        // True varies them with x and y separately, which a block's single line of colours can
        // only approximate, hence the looser limits.
        bool planar;
        double meanColour;
        int maxColour;
    };
    const Case cases[] = {{"colours on a line", false, 3.5, 10},
                          {"colours on a plane", true, 6, 24}};
    for (const Case& c : cases) {
        std::vector<uint8_t> image;
        for (uint32_t y = 0; y < kH; ++y) {
            for (uint32_t x = 0; x < kW; ++x) {
                // With x and y up to 31, s reaches 62, so s * 4 ends at 248 and 255 - s * 4 at 7.
                // The planar blue ends at 255 - 124 - 93 = 38. No channel wraps, which would put a
                // hard edge into the smooth image.
                const uint32_t s = x + y;
                // Runs from 0 at one corner to 31 * 6 + 31 * 2 = 248 at the opposite one, so the
                // image has pixels on both sides of the half-opaque line used below.
                const uint8_t a = uint8_t(std::min<uint32_t>(255, x * 6 + y * 2));
                if (c.planar)
                    image.insert(image.end(),
                                 {uint8_t(x * 8), uint8_t(y * 8), uint8_t(255 - x * 4 - y * 3), a});
                else
                    image.insert(image.end(),
                                 {uint8_t(s * 4), uint8_t(255 - s * 4), uint8_t(s * 2), a});
            }
        }
        for (BlockFormat f : kAllFormats) {
            SCOPED_TRACE(::testing::Message() << c.what << ", format " << int(f));
            // A fresh copy per format, because the DXT1 formats overwrite the alpha and DXT3 and
            // DXT5 still need the ramp.
            std::vector<uint8_t> source = image;
            // DXT1 drops alpha, and DXT1Alpha would also drop the colour of pixels below 128. Made
            // opaque, all pixels count towards the colour error and the alpha error can be
            // required to be exactly 0.
            if (f == BlockFormat::DXT1 || f == BlockFormat::DXT1Alpha)
                for (size_t i = 3; i < source.size(); i += 4)
                    source[i] = 255;
            const std::vector<uint8_t> out = RoundTrip(source, kW, kH, f);
            int maxColour = 0, maxAlpha = 0;
            long sum = 0, counted = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                const int d = std::abs(int(out[i]) - int(source[i]));
                // Byte 3 of a pixel is its alpha. For a colour byte, i - i % 4 + 3 finds the alpha
                // of the same pixel: byte 6 is the blue of pixel 1, and 6 - 2 + 3 = 7.
                if (i % 4 == 3) {
                    maxAlpha = std::max(maxAlpha, d);
                } else if (source[i - i % 4 + 3] >= 128) {
                    maxColour = std::max(maxColour, d);
                    sum += d;
                    ++counted;
                }
            }
            // The division needs at least one counted byte. The ramp provides them: at x = 22, y =
            // 0 the alpha is already 132.
            EXPECT_LE(double(sum) / double(counted), c.meanColour);
            EXPECT_LE(maxColour, c.maxColour);
            EXPECT_LE(maxAlpha, f == BlockFormat::DXT3 ? 8 : f == BlockFormat::DXT5 ? 6 : 0);
        }
    }
}

TEST(DXTEncoder, OneBitAlphaOnlyWhereAsked) {
    // Black and near-black pixels next to bright ones: an opaque DXT1 block must never use the
    // transparent entry, a DXT1 block with alpha must use it exactly for alpha below 128.
    std::vector<uint8_t> image;
    // The shade repeats every 3 pixels and the alpha every 2, so within 6 pixels each of the
    // shades 0, 8 and 240 occurs with both 127 and 128. The alpha result therefore cannot follow
    // from the colour by accident.
    for (int i = 0; i < 16; ++i) {
        const uint8_t v = i % 3 == 0 ? 0 : i % 3 == 1 ? 8 : 240;
        image.insert(image.end(), {v, v, v, uint8_t(i % 2 ? 127 : 128)});
    }
    // Both formats get the same pixels, including the alphas below 128, which plain DXT1 has to
    // ignore. The transparent entry decodes as black, so an encoder might be tempted to use it for
    // the dark pixels here; the alpha check would show that.
    const std::vector<uint8_t> opaque = RoundTrip(image, 4, 4, BlockFormat::DXT1);
    const std::vector<uint8_t> cut = RoundTrip(image, 4, 4, BlockFormat::DXT1Alpha);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(opaque[i * 4 + 3], 255) << i;
        EXPECT_EQ(cut[i * 4 + 3], i % 2 ? 0 : 255) << i;
    }
}

// ---- Command line ----------------------------------------------------------------------------

using Result = ProgramResult;

// Error messages are looked up in the output, so stderr is included by default. Pass false where
// the output must be exactly the program's data, as when extracting to "-".
Result Krelpak(const std::vector<std::string>& args, bool withStderr = true) {
    return RunProgram(KRELPAK_EXE, args, withStderr);
}

// A 24-bit BMP (rows padded to 4 bytes) of the image's RGB pixels, rows bottom to top.
std::vector<uint8_t> EncodeBMP(const krelpak::Image& image) {
    // Rounds the row up to a multiple of 4: 5 pixels take 15 bytes and are stored in 16, so a 5 x
    // 3 image makes a file of 54 + 16 * 3 = 102 bytes. The image has to be 24-bit, since the copy
    // below steps 3 bytes per pixel.
    const uint32_t row = (image.width * 3 + 3) & ~3u;
    const uint32_t size = 54 + row * image.height;
    // Filled with zeros, so the row padding and the header fields not set below, compression among
    // them, are already right.
    std::vector<uint8_t> out(size, 0);
    // Writes the low byte first, as BMP fields are stored, whatever the byte order of the machine.
    // It doesn't check bounds: at + bytes must lie within the file.
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + i] = uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, size, 4);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, image.width, 4);
    // A positive height means that the bottom row comes first. The image keeps its rows in that
    // order too, so the loop below copies them without flipping.
    put(22, image.height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                out[54 + y * row + x * 3 + c] = image.pixels[(y * image.width + x) * 3 + 2 - c];
    return out;
}

// Gives each test its own scratch directory filled with small inputs, good and damaged. GoogleTest
// builds a new fixture object per test, so what one test writes there is not seen by another.
class KrelpakProgram : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(File("a.txt"), Bytes("some data\n"));
        WriteBytes(File("rgb.bmp"), EncodeBMP(Pattern(5, 3, 24)));
        WriteBytes(File("rgba.tga"), krelpak::EncodeTGA(Pattern(4, 4, 32)));
        // This one has the BMP signature and fails further in, whereas the broken PNG below lacks
        // even its signature. The two lead to different messages.
        WriteBytes(File("broken.bmp"), Bytes("BM not really"));
        WriteBytes(File("broken.png"), Bytes("PNG not really"));
        // An entry is named after its file unless --name is given. This file name has 21 bytes,
        // over the limit of 19, so packing it without a name must be refused.
        WriteBytes(File("twenty_characters.txt"), Bytes("x"));
        std::vector<uint8_t> cut = pngtest::PalettePng().Build();
        // The closing IEND chunk takes 12 bytes and the checksum of the chunk before it 4, so 20
        // bytes reach 4 bytes into the compressed data. Cutting only 12 would leave the image data
        // whole.
        cut.resize(cut.size() - 20); // inside the image data
        WriteBytes(File("cut.png"), cut);
    }
    std::string File(const std::string& name) const { return dir_.File(name); }
    // The order of a directory iteration is unspecified, so the names are sorted to let two
    // listings be compared with ==.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    ScratchDir dir_;
};

TEST_F(KrelpakProgram, HelpDescribesEveryCommand) {
    const Result r = Krelpak({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"create", "list", "extract", "--data", "--texture", "--name",
                             "--format", "--level", "dxt1a", "dxt5"})
        EXPECT_NE(r.output.find(word), std::string::npos) << word;
}

TEST_F(KrelpakProgram, BadInputFailsClearlyAndLeavesThePackAlone) {
    const std::string pack = File("out.pak");
    // Known contents that are not a pack: if a refused command touched the file, even by writing a
    // valid pack, the comparison in the loop would show it.
    WriteBytes(pack, Bytes("previous contents"));
    // Taken after out.pak is written, so the listing includes it. A new file that a failed command
    // left in the directory changes the listing.
    const std::vector<std::string> before = Entries();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Status 2 stands for a faulty command line, including names that cannot be used, and 1 for a
    // file that is missing or whose contents are unsuitable. "TwentyCharacterName!" has 20 bytes,
    // one over the limit.
    const Case cases[] = {
        {{}, 2, "no command"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"create", pack}, 2, "at least one"},
        {{"create", pack, "-d", File("missing.txt")}, 1, "no such file"},
        {{"create", pack, "-z", "10", "-d", File("a.txt")}, 2, "not 0 to 9"},
        {{"create", pack, "-f", "dxt9", "-t", File("rgb.bmp")}, 2, "unknown texture format"},
        {{"create", pack, "-n", "TwentyCharacterName!", "-d", File("a.txt")}, 2, "longer than 19"},
        {{"create", pack, "-d", File("twenty_characters.txt")}, 2, "19 bytes (use --name)"},
        {{"create", pack, "-n", "trailing ", "-d", File("a.txt")}, 2, "never found"},
        {{"create", pack, "-d", File("a.txt"), "-d", File("a.txt")}, 2, "used twice"},
        {{"create", pack, "-t", File("a.txt")}, 1, "not an image krelpak reads"},
        {{"create", pack, "-d", File("a.txt"), "-t", File("broken.bmp")}, 1, "not a readable BMP"},
        {{"create", pack, "-t", File("cut.png")}, 1, "damaged PNG (the file ends early)"},
        {{"create", pack, "-t", File("broken.png")}, 1, "not a PNG file"},
        {{"create", pack, "-d", File("a.txt"), "-n", "x"}, 2, "not followed by an entry"},
        {{"create", pack, File("a.txt")}, 2, "is not an entry"},
        {{"create", pack, "--bogus"}, 2, "unknown option"},
        {{"list", File("a.txt")}, 1, "not a pack file"},
        {{"list"}, 2, "exactly one"},
        {{"extract", pack}, 2, "PACK NAME"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Result r = Krelpak(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // The rows share one pack and one directory, and nothing is restored between them. A
        // command that damages either makes the rows after it fail too, so look at the first
        // failure.
        EXPECT_EQ(ReadBytes(pack), Bytes("previous contents"));
        EXPECT_EQ(Entries(), before) << "a temporary file was left behind";
    }
    // A name given with --name cannot be fixed with --name.
    EXPECT_EQ(Krelpak({"create", pack, "-n", "TwentyCharacterName!", "-d", File("a.txt")})
                  .output.find("use --name"),
              std::string::npos);
}

TEST_F(KrelpakProgram, ListAndExtractGiveBackWhatWasPacked) {
    const std::string pack = File("good.pak");
    // The order of the options matters. The -f dxt5 comes after Sprite, which must stay raw, and
    // the name Sprite holds for one entry only, so the next texture is listed under its file name.
    // The same text file may be packed twice because its entries have different names.
    const Result made = Krelpak({"create", pack,          "-z", "0",
                                 "-d",     File("a.txt"), "-z", "9",
                                 "-n",     "Sprite",      "-t", File("rgb.bmp"),
                                 "-f",     "dxt5",        "-t", File("rgba.tga"),
                                 "-n",     "dir/name",    "-d", File("a.txt")});
    ASSERT_EQ(made.status, 0) << made.output;

    const Result listed = Krelpak({"list", pack});
    EXPECT_EQ(listed.status, 0);
    // Without -f a texture keeps the depth of its source, so the 24-bit BMP is listed as raw24.
    // The DXT5 entry shows that a later -f took effect.
    for (const char* expected : {"a.txt", "data", "Sprite", "raw24 5x3", "rgba.tga", "dxt5 4x4"})
        EXPECT_NE(listed.output.find(expected), std::string::npos) << expected << "\n"
                                                                   << listed.output;

    // Leaves stderr out, so that the comparison below is with the extracted bytes alone.
    const Result stdoutData = Krelpak({"extract", pack, "a.txt", "-"}, false);
    EXPECT_EQ(stdoutData.status, 0);
    EXPECT_EQ(stdoutData.output, "some data\n");

    // The raw texture comes back as a TGA with exactly the BMP's pixels.
    ASSERT_EQ(Krelpak({"extract", pack, "Sprite", File("sprite.tga")}).status, 0);
    const std::vector<uint8_t> tga = ReadBytes(File("sprite.tga"));
    images::DecodedImage decoded;
    ASSERT_TRUE(images::DecodeTGA(tga.data(), tga.size(), decoded));
    // Pattern is called again with the arguments used in SetUp, so it has to return the same
    // pixels for the same arguments.
    const krelpak::Image original = Pattern(5, 3, 24);
    EXPECT_EQ(decoded.bitsPerPixel, 24);
    // 45 is 5 * 3 pixels of 3 bytes. Comparing whole vectors also checks channel and row order:
    // the decoded image must have the order krelpak::Image uses.
    EXPECT_EQ(std::vector<uint8_t>(decoded.pixels.get(), decoded.pixels.get() + 45),
              original.pixels);

    // A name that is not a plain file name needs an explicit output.
    const Result refused = Krelpak({"extract", pack, "dir/name"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(Krelpak({"extract", pack, "dir/name", File("named.txt")}).status, 0);
    EXPECT_EQ(ReadBytes(File("named.txt")), Bytes("some data\n"));
    // An entry that isn't in the pack counts as a failed operation, status 1, unlike the missing
    // output name above, which is a usage error.
    EXPECT_EQ(Krelpak({"extract", pack, "nothing", File("x")}).status, 1);
}

// The library reads what the program writes.
class KrelpakPacksInTheEngine : public KrelpakProgram {
protected:
    // The input files are written first, then the engine starts, because the tests read textures
    // and need its OpenGL context. If it doesn't start, the ASSERT keeps the test body from
    // running. The 64 x 64 window is what the pixel positions in the drawing tests are worked out
    // for.
    void SetUp() override {
        KrelpakProgram::SetUp();
        ASSERT_NE(StartEngine(optNoLog, nullptr, 64, 64), 0u);
    }
    // GoogleTest calls this even after a failed ASSERT in the body, so the next test starts
    // without a running engine.
    void TearDown() override {
        krelDestroy();
        UseRealClock();
    }
};

// Reads the texture back as tightly packed RGBA, lowest row first, which is the row order of
// krelpak::Image. OpenGL supplies alpha 255 for a texture stored without alpha, so 24-bit textures
// can be compared once an opaque alpha is added to the expected pixels. The texture is left bound.
std::vector<uint8_t> ReadLevel0(PTexture t) {
    glBindTexture(GL_TEXTURE_2D, t->GLTexture);
    std::vector<uint8_t> out(size_t(t->Width) * t->Height * 4);
    // Keeps rows unpadded, which the buffer size relies on. An alignment of 8, for example, would
    // stretch the 20-byte rows of a 5-pixel texture to 24 and write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

TEST_F(KrelpakPacksInTheEngine, EveryFormatReadsBack) {
    const std::string pack = File("engine.pak");
    // A -f holds for the textures after it until the next one, so the first two are packed in
    // their own depth and the BMP is packed a second time as 32-bit. Names are given because the
    // same files are used repeatedly and duplicates are refused.
    ASSERT_EQ(Krelpak({"create", pack,
                       "-d",     File("a.txt"),
                       "-n",     "bmp",
                       "-t",     File("rgb.bmp"),
                       "-n",     "tga",
                       "-t",     File("rgba.tga"),
                       "-f",     "rgba",
                       "-n",     "bmp32",
                       "-t",     File("rgb.bmp"),
                       "-f",     "dxt1",
                       "-n",     "dxt1",
                       "-t",     File("rgba.tga"),
                       "-f",     "dxt1a",
                       "-n",     "dxt1a",
                       "-t",     File("rgba.tga"),
                       "-f",     "dxt3",
                       "-n",     "dxt3",
                       "-t",     File("rgba.tga"),
                       "-f",     "dxt5",
                       "-n",     "dxt5",
                       "-t",     File("rgba.tga")})
                  .status,
              0);
    PPackFile p = krelOpenPack(pack.c_str());
    ASSERT_NE(p, nullptr);
    // One data entry, three raw textures and four compressed ones.
    EXPECT_EQ(p->Count, 8u);

    uint32_t size = 0;
    void* data = krelReadChunk(p, "a.txt", &size);
    ASSERT_NE(data, nullptr);
    // Built from the returned size, so the chunk need not end in a zero byte and surplus bytes
    // would be noticed.
    EXPECT_EQ(std::string(static_cast<char*>(data), size), "some data\n");
    // The chunk belongs to the caller, who releases it with free.
    std::free(data);

    const krelpak::Image rgb = Pattern(5, 3, 24), rgba = Pattern(4, 4, 32);
    std::vector<uint8_t> rgbAsRgba;
    // Adds the opaque alpha that ReadLevel0 returns: the 45 bytes of the 5 x 3 image become 60.
    // The same expectation serves the 24-bit entry and the one widened to 32 bits.
    for (size_t i = 0; i < rgb.pixels.size(); i += 3)
        rgbAsRgba.insert(rgbAsRgba.end(),
                         {rgb.pixels[i], rgb.pixels[i + 1], rgb.pixels[i + 2], 255});

    PTexture bmp = krelReadTextureChunk(p, "bmp", tfNearest, tmModulate, 0);
    PTexture bmp32 = krelReadTextureChunk(p, "bmp32", tfNearest, tmModulate, 0);
    PTexture tga = krelReadTextureChunk(p, "tga", tfNearest, tmModulate, 1);
    ASSERT_TRUE(bmp && bmp32 && tga);
    EXPECT_EQ(bmp->BitsPerPixel, 24);
    EXPECT_EQ(bmp32->BitsPerPixel, 32);
    EXPECT_EQ(ReadLevel0(bmp), rgbAsRgba);
    EXPECT_EQ(ReadLevel0(bmp32), rgbAsRgba);
    EXPECT_EQ(ReadLevel0(tga), rgba.pixels);

    // Only size and storage are checked here. The compressed formats lose precision, so their
    // pixels cannot be compared for equality as above; the encoder tests cover the colours.
    for (const char* name : {"dxt1", "dxt1a", "dxt3", "dxt5"}) {
        SCOPED_TRACE(name);
        PTexture t = krelReadTextureChunk(p, name, tfNearest, tmModulate, 1);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Width, 4u);
        EXPECT_EQ(t->Height, 4u);
        GLint compressed = 0;
        // Queries whichever texture is bound, so it depends on krelReadTextureChunk leaving the
        // new texture bound. Don't put a call that binds another one in between.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        // The texture may be stored compressed only if the engine has S3TC and compression is
        // switched on. The comparison works both ways, so the test also holds on a driver without
        // S3TC.
        EXPECT_EQ(compressed != 0, Frame().s3tc && Frame().textureCompression);
    }
    krelClosePack(p);
}

// ---- Image sources --------------------------------------------------------------------------

// An image as krelpak stores it (rows bottom first), from pixels given top row first.
krelpak::Image FromTopRows(uint32_t w, uint32_t h, uint8_t bits, const std::vector<uint8_t>& top) {
    krelpak::Image image;
    image.width = w;
    image.height = h;
    image.bitsPerPixel = bits;
    // Bytes per row without padding, so the given pixels must hold h times this many. Four 32-bit
    // pixels make 16.
    const size_t row = size_t(w) * bits / 8;
    // Tests y before lowering it, so the unsigned counter runs h - 1 down to 0 and stops without
    // wrapping. For two rows it copies row 1, then row 0.
    for (size_t y = h; y-- > 0;)
        image.pixels.insert(image.pixels.end(), top.begin() + ptrdiff_t(y * row),
                            top.begin() + ptrdiff_t((y + 1) * row));
    return image;
}

// An 8-bit palette BMP (which the engine's reader refuses and DevIL reads) of 2 x 2 pixels:
// palette entries as R G B, indices top row first.
std::vector<uint8_t> PaletteBmp(const std::vector<uint8_t>& rgbEntries,
                                const std::vector<uint8_t>& topIndices) {
    const uint32_t entries = uint32_t(rgbEntries.size() / 3);
    // Palette entries take 4 bytes each and follow the 54 bytes of headers, so two entries put the
    // pixels at 62.
    const uint32_t pixelsAt = 54 + entries * 4;
    std::vector<uint8_t> b(pixelsAt, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(10, pixelsAt);
    put(14, 40);
    put(18, 2);
    put(22, 2);
    b[26] = 1;
    b[28] = 8;
    // The number of palette entries has to be stated: 0 would mean the full 256 of an 8-bit image,
    // and a reader would expect a far longer palette.
    put(46, entries);
    for (uint32_t i = 0; i < entries; ++i) // stored B G R 0
        for (int c = 0; c < 3; ++c)
            b[54 + i * 4 + uint32_t(c)] = rgbEntries[i * 3 + 2 - uint32_t(c)];
    for (int y = 1; y >= 0; --y) { // rows bottom first, padded to 4 bytes
        b.insert(b.end(), topIndices.begin() + y * 2, topIndices.begin() + y * 2 + 2);
        b.insert(b.end(), {0, 0});
    }
    // Written last because the size is known only once the rows are appended: 62 + 2 * 4 = 70
    // bytes for two entries.
    put(2, uint32_t(b.size()));
    return b;
}

// Packs every source beside a TGA of the pixels it stands for, reads both chunks back and draws
// them side by side over the clear colour: the same pixels, transparency included.
TEST_F(KrelpakPacksInTheEngine, ImagesOfEveryFormatDrawLikeTheirTga) {
    using namespace pngtest;
    // The alphas include 0, 64, 128, 200 and 255, so the drawing covers hidden, blended and opaque
    // pixels.
    Png rgba;
    rgba.width = 4;
    rgba.height = 2;
    rgba.rows = {{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 250, 250, 10, 255},
                 {10, 20, 30, 255, 40, 50, 60, 64, 70, 80, 90, 255, 255, 255, 255, 200}};
    // The second row is the first one reversed, so an image read upside down or mirrored doesn't
    // match its expected pixels.
    Png grey;
    grey.width = 4;
    grey.height = 2;
    grey.colour = Grey;
    grey.rows = {{0, 80, 160, 255}, {255, 160, 80, 0}};
    const std::vector<uint8_t> greyRgb = {0,   0,   0,   80,  80,  80,  160, 160,
                                          160, 255, 255, 255, 255, 255, 255, 160,
                                          160, 160, 80,  80,  80,  0,   0,   0};
    // 16 bits per channel, grey and alpha: 0x8080 scales to 0x80 exactly.
    Png greyAlpha16;
    greyAlpha16.width = 2;
    greyAlpha16.height = 1;
    greyAlpha16.colour = GreyAlpha;
    greyAlpha16.depth = 16;
    // Two bytes for grey, then two for alpha: a white pixel with alpha 0x8080, then an opaque
    // mid-grey one. As 8-bit RGBA these are 255 255 255 128 and 128 128 128 255.
    greyAlpha16.rows = {{0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF}};
    // Adam7 of a 2 x 1 image: pass 1 holds pixel 0, pass 6 pixel 1.
    Png interlaced;
    interlaced.width = 2;
    interlaced.height = 1;
    interlaced.colour = RGB;
    interlaced.interlaced = true;
    // For an interlaced image these are the rows of the passes, not of the picture. Both passes
    // hold a single pixel here, and reading them as one plain row would give wrong colours.
    interlaced.rows = {{200, 10, 20}, {30, 220, 40}};
    // A binary PPM: the text header gives width 2, height 1 and maximum 255, and the six bytes
    // after it are two RGB pixels.
    const std::vector<uint8_t> ppm = {'P', '6',  '\n', '2', ' ', '1', '\n', '2', '5',
                                      '5', '\n', 9,    99,  199, 199, 99,   9};

    // Pairs a file with the pixels it must decode to. The bit depth of the expected image is
    // checked as well: sources with alpha have to arrive as 32-bit and those without as 24-bit.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        krelpak::Image expected;
    } sources[] = {
        {"rgba.png", rgba.Build(),
         FromTopRows(4, 2, 32,
                     [&] {
                         std::vector<uint8_t> all;
                         for (const auto& r : rgba.rows)
                             all.insert(all.end(), r.begin(), r.end());
                         return all;
                     }())},
        {"palette.png", PalettePng(8).Build(), FromTopRows(4, 2, 32, PaletteRgba())},
        {"palette4.png", PalettePng(4).Build(), FromTopRows(4, 2, 32, PaletteRgba())},
        {"grey.png", grey.Build(), FromTopRows(4, 2, 24, greyRgb)},
        {"greyalpha16.png", greyAlpha16.Build(),
         FromTopRows(2, 1, 32, {255, 255, 255, 128, 128, 128, 128, 255})},
        {"interlaced.png", interlaced.Build(), FromTopRows(2, 1, 24, {200, 10, 20, 30, 220, 40})},
        {"colours.ppm", ppm, FromTopRows(2, 1, 24, {9, 99, 199, 199, 99, 9})},
        {"palette8.bmp", PaletteBmp({255, 0, 0, 0, 0, 255}, {0, 1, 1, 0}),
         FromTopRows(2, 2, 24, {255, 0, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0})},
    };
    std::vector<std::string> args = {"create", File("sources.pak")};
    for (const auto& s : sources) {
        WriteBytes(File(s.name), s.file);
        // The reference goes through the same packing, loading and drawing as the source, so a
        // difference between the two sprites points to how the source file was read.
        WriteBytes(File(std::string(s.name) + ".tga"), krelpak::EncodeTGA(s.expected));
        // Adds two entries per source. The reference name appends ".tga" and has to stay within 19
        // bytes: "greyalpha16.png.tga" uses exactly that many, so a longer source name would make
        // the create command fail.
        args.insert(args.end(),
                    {"-n", s.name, "-t", File(s.name), "-n", std::string(s.name) + ".tga", "-t",
                     File(std::string(s.name) + ".tga")});
    }
    const Result made = Krelpak(args);
    ASSERT_EQ(made.status, 0) << made.output;
    PPackFile p = krelOpenPack(File("sources.pak").c_str());
    ASSERT_NE(p, nullptr);

    // 64 x 64 pixels for the 4 x 3 world: a sprite of 2 x 1.5 units is 32 x 32 pixels.
    krelSetClearColor(0.2f, 0.4f, 0.6f);
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        PTexture fromSource = krelReadTextureChunk(p, s.name, tfNearest, tmModulate, 1);
        PTexture fromTga = krelReadTextureChunk(p, (std::string(s.name) + ".tga").c_str(),
                                                tfNearest, tmModulate, 1);
        ASSERT_TRUE(fromSource && fromTga);
        EXPECT_EQ(fromSource->BitsPerPixel, s.expected.bitsPerPixel);
        EXPECT_EQ(fromSource->Width, fromTga->Width);
        EXPECT_EQ(fromSource->Height, fromTga->Height);
        // The sprites lie 2 units apart, and 2 units are 32 pixels, so pixel x of the left one
        // belongs to x + 32 of the right one.
        PEasySprite left = krelAddEasySprite(0, 0, 0);
        PEasySprite right = krelAddEasySprite(2, 0, 0);
        left->Width = right->Width = 2;
        left->Height = right->Height = 1.5f;
        left->Texture = fromSource;
        right->Texture = fromTga;
        const Image frame = RenderAndCapture();
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Stops at the first mismatch, as a wrongly read image could otherwise report up
                // to 1024 pixels.
                ASSERT_EQ(frame.At(x, y), frame.At(x + 32, y)) << "pixel " << x << ", " << y;
                // 0x336699 is the clear colour: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153.
                // Without this count, two sprites that both failed to draw would pass as equal.
                drawn += frame.At(x, y) != 0x336699;
            }
        EXPECT_GT(drawn, 0) << "nothing drawn";
        // The sprites must be gone before the next source is drawn at the same place, and they go
        // before the textures they refer to.
        krelDeleteEasySprite(left);
        krelDeleteEasySprite(right);
        krelDeleteTexture(fromSource);
        krelDeleteTexture(fromTga);
    }
    krelClosePack(p);
}

// A transparent palette entry shows the background through it, not a black box.
TEST_F(KrelpakPacksInTheEngine, APaletteImageKeepsItsTransparencyOnScreen) {
    WriteBytes(File("palette.png"), pngtest::PalettePng().Build());
    // No --name is given, so the entry takes the file name, which is what the read below asks for.
    ASSERT_EQ(Krelpak({"create", File("p.pak"), "-t", File("palette.png")}).status, 0);
    PPackFile p = krelOpenPack(File("p.pak").c_str());
    ASSERT_NE(p, nullptr);
    PEasySprite s = krelAddEasySprite(0, 0, 0);
    s->Width = 4; // 16 x 32 pixels a texel
    s->Height = 3;
    s->Texture = krelReadTextureChunk(p, "palette.png", tfNearest, tmModulate, 1);
    // The pack is closed before anything is drawn, so the texture must not depend on it any
    // longer.
    krelClosePack(p);
    ASSERT_NE(s->Texture, nullptr);
    krelSetClearColor(0.2f, 0.4f, 0.6f);
    const Image frame = RenderAndCapture();
    // The three points are the centres of the first texels of the top row, 16 pixels apart. With
    // half-opaque blue, alpha 128, over 0x336699, red falls from 51 to about 26, green from 102 to
    // 51, and blue becomes 128 + 76 = 204, which is 0x1A33CC; the tolerance takes up the rounding.
    EXPECT_TRUE(PixelIs(frame, 8, 16, 0x336699, 2, "palette_transparent")); // entry 0
    EXPECT_TRUE(PixelIs(frame, 24, 16, 0x00FF00, 2, "palette_opaque"));     // entry 1
    EXPECT_TRUE(PixelIs(frame, 40, 16, 0x1A33CC, 3, "palette_half"));       // entry 2, half blue
}

} // namespace
