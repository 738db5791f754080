// Failed loads say why: every load or open that gives nil writes one line to the log naming
// the call, the file (and chunk) and the reason; KREL_LOG=stderr copies the log to standard
// error, also before start-up when there is no log file yet.
#include "harness.h"
#include "pack_fixtures.h"
#include "png_fixtures.h"

#include "engine/frame/frame.h"
#include "engine/frame/load_log.h"
#include "engine/platform/platform.h"
#include "engine/resources/textures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

using namespace krel;
using namespace krel::testing;
using namespace packtest;
using Buffer = std::vector<uint8_t>;

namespace {

// Writes the low `bytes` bytes of v at `at`, lowest byte first, as BMP, TGA and pack fields are
// stored: Put(b, 10, 54, 4) writes 54, 0, 0, 0. The buffer must already reach at + bytes, for
// nothing here grows it, and `bytes` may be at most 4, the width of v.
void Put(Buffer& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A BMP header of w x h pixels of `bits` with `compression`, then `pixelBytes` bytes of pixels.
Buffer Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, size_t pixelBytes) {
    // 54 is the 14-byte file header plus the 40-byte info header. Fields not set below keep the
    // filler 0x40 rather than zero. `pixelBytes` is independent of w and h, so a header can
    // promise far more pixels than the file holds.
    Buffer b(54 + pixelBytes, 0x40);
    b[0] = 'B';
    b[1] = 'M';
    Put(b, 2, uint32_t(b.size()), 4);
    // The offset of the pixel data, right behind the two headers; a test moves it past the end of
    // the file by writing over this field.
    Put(b, 10, 54, 4);
    Put(b, 14, 40, 4);
    Put(b, 18, uint32_t(w), 4);
    Put(b, 22, uint32_t(h), 4);
    Put(b, 26, 1, 2);
    Put(b, 28, bits, 2);
    Put(b, 30, compression, 4);
    return b;
}

// A font metrics file: WidthCount, FirstChar, LastChar, Columns, Rows, then the widths given.
Buffer Metrics(uint16_t count, uint16_t columns, uint16_t rows, size_t widths) {
    // `count` is the number of widths the header declares and `widths` the number that follow it,
    // so a file cut short is made by passing fewer: Metrics(5, 5, 1, 2) declares 5 and holds 2.
    // Each width is 100.
    Buffer b(10 + widths, 100);
    Put(b, 0, count, 2);
    Put(b, 2, 32, 2);
    // The last character follows from the count: 3 widths from character 32 on give 34.
    Put(b, 4, uint16_t(32 + count - 1), 2);
    Put(b, 6, columns, 2);
    Put(b, 8, rows, 2);
    return b;
}

// Adds the quotes and nothing else. log::FailureLine also escapes and shortens names, so expected
// lines built here match for plain paths of moderate length.
std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// krelAddTexture of `path` as a failing load, and the line it writes.
std::function<bool()> AddTexture(const std::string& path) {
    // The path is copied into the closure, because the load runs later, inside ExpectLines, when
    // the argument may be gone.
    return [path] {
        return krelAddTexture(path.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, 0) == nullptr;
    };
}
std::string TextureLine(const std::string& path, const std::string& reason) {
    return "krelAddTexture(" + Quoted(path) + ") failed: " + reason;
}

// Starts the engine with its log in a hidden-from-nobody 64 x 64 window for each test, and keeps
// the files the tests write in one scratch directory. Packs opened through Open are closed at the
// end of the test.
class LoadFailures : public ::testing::Test {
protected:
    void SetUp() override {
        // A value of KREL_LOG inherited from the shell would otherwise decide where these tests'
        // lines go.
        unsetenv("KREL_LOG");
        UseTestClock();
        ASSERT_NE(krelInit(0, nullptr, 0, 0, 64, 64, "loads", 0), 0u); // with the log
    }
    void TearDown() override {
        // Packs are closed while the engine is still up. This also runs when an assertion ended
        // the test early, which is why the tests leave closing to it.
        for (PPackFile p : packs_)
            krelClosePack(p);
        krelDestroy();
        UseRealClock();
    }
    // Writes the bytes under the scratch directory and returns the full path, the same string the
    // load is given and the log line must name.
    std::string File(const std::string& name, const Buffer& bytes) {
        WriteBytes(dir_.File(name), bytes);
        return dir_.File(name);
    }
    // Gives the full path without creating anything, for names that must be missing or that differ
    // from a written file in case.
    std::string Path(const std::string& name) const { return dir_.File(name); }
    PPackFile Open(const std::string& path) {
        PPackFile p = krelOpenPack(path.c_str());
        // A nil result is not recorded, so TearDown closes just the packs that opened. A test must
        // not close a pack it got from here, or it would be closed twice.
        if (p) packs_.push_back(p);
        return p;
    }
    ScratchDir dir_;
    std::vector<PPackFile> packs_;
};

// One failing load: what it does (true when it gave nil, as it must) and the line it logs.
// A line ending in "..." is matched up to there (its figures are the load's own estimate).
struct Failure {
    // Names the case in the trace of a failed expectation.
    std::string what;
    std::function<bool()> load;
    std::string line;
};

// Runs the loads in order and compares the log before and after each one. An ASSERT here returns
// from this function alone: the remaining entries are skipped, but the calling test goes on and
// can still clean up.
void ExpectLines(const std::vector<Failure>& failures) {
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        // Counted anew for each entry, so lines from start-up or from earlier entries do not
        // matter.
        const size_t before = LogLines().size();
        EXPECT_TRUE(f.load()) << "the load did not fail";
        const std::vector<std::string> lines = LogLines();
        // Must hold before lines.back() is read: it proves that the last line came from this load,
        // and that the load did not write a second one.
        ASSERT_EQ(lines.size(), before + 1) << "one line per failed load";
        const std::string& got = lines.back();
        // The three dots are cut off and the rest is compared as a prefix: "damaged (it inflates
        // to ..." accepts whatever figure follows "to ".
        if (f.line.ends_with("..."))
            EXPECT_TRUE(got.starts_with(f.line.substr(0, f.line.size() - 3))) << got;
        else
            EXPECT_EQ(got, f.line);
    }
}

TEST_F(LoadFailures, TexturesSayWhyTheyGiveNil) {
    GLint maxSide = 0;
    // Asks the driver for its limit, which needs the rendering context that SetUp created; the
    // expected line quotes the same number.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // One pixel wider than the driver takes, and a single row high. The file holds 3 bytes of
    // pixels, so the size in the header has to be what is refused.
    const std::string wide = File("wide.bmp", Bmp(maxSide + 1, 1, 24, 0, 3));
    // 9000 x 9900 pixels at 3 bytes each would be 267,300,000 bytes, yet the file carries one byte
    // of pixels: the budget is judged from the header.
    const std::string huge = File("huge.bmp", Bmp(9000, 9900, 24, 0, 1));
    // A well-formed picture: 2 pixels of 3 bytes are 6, padded to 8 per row, so two rows take 16
    // bytes. The load asks for "ship.bmp", so the test relies on a file system that tells case
    // apart.
    const std::string ship = File("Ship.bmp", Bmp(2, 2, 24, 0, 16));
    const std::string png = File("art.png", Buffer{0x89, 'P', 'N', 'G'});
    const std::string capital = File("capital.BMP", Bmp(2, 2, 24, 0, 16));
    const std::string text = File("notes.txt", Buffer{'x'});
    const std::string fourBit = File("four.bmp", Bmp(2, 2, 4, 0, 8));
    const std::string rle = File("rle.bmp", Bmp(2, 2, 24, 1, 16));
    Buffer noPixels = Bmp(2, 2, 24, 0, 0);
    // The file is 54 bytes long and its header now says that the pixels start at 200.
    Put(noPixels, 10, 200, 4);
    const std::string offset = File("offset.bmp", noPixels);
    const std::string notBmp = File("png.bmp", Buffer{0x89, 'P', 'N', 'G', 0, 0});
    // An 18-byte TGA header and one 24-bit pixel: type 2 is uncompressed true colour, bytes 12 and
    // 14 are the low bytes of width and height, and bit 0x20 of byte 17 says the top row comes
    // first.
    Buffer topDownTga(18 + 3, 0);
    topDownTga[2] = 2;
    topDownTga[12] = topDownTga[14] = 1;
    topDownTga[16] = 24;
    topDownTga[17] = 0x20;
    const std::string topDown = File("top.tga", topDownTga);
    // Starts from the top-down picture but clears byte 17, so that the 8 bits per pixel are the
    // reason reported and not the row order.
    Buffer grey = topDownTga;
    grey[2] = 3;
    grey[16] = 8;
    grey[17] = 0;
    const std::string greyTga = File("grey.tga", grey);
    const std::string held = File("held.bmp", Bmp(2, 2, 24, 0, 16));
    std::filesystem::create_directory(Path("folder.bmp"));

    // Keeps the file open exclusively while the table runs, which is what makes the "held open"
    // load fail; the file itself is well formed.
    const int32_t holder = plat::OpenFileExclusive(held.c_str());
    ASSERT_GE(holder, 0);
    ExpectLines({
        {"missing", AddTexture(Path("missing.bmp")), TextureLine(Path("missing.bmp"), "not found")},
        {"wrong case", AddTexture(Path("ship.bmp")),
         TextureLine(Path("ship.bmp"), "not found (\"Ship.bmp\" differs in case)")},
        {"a directory", AddTexture(Path("folder.bmp")),
         TextureLine(Path("folder.bmp"), "not found")},
        {"nil",
         [] { return krelAddTexture(nullptr, tfLinear, tmModulate, tcqNone, 0, 1, 0) == nullptr; },
         "krelAddTexture(nil) failed: no file name"},
        {"png without DevIL", AddTexture(png),
         TextureLine(png,
                     "format needs optDevIL (\".png\"; without it only \".bmp\" and \".tga\" are "
                     "read)")},
        {"capital extension", AddTexture(capital),
         TextureLine(capital,
                     "unsupported format (extension \".BMP\": without optDevIL only \".bmp\" "
                     "and \".tga\" in lower case are read)")},
        {"not an image", AddTexture(text),
         TextureLine(text,
                     "unsupported format (\".txt\"; without optDevIL only \".bmp\" and \".tga\" "
                     "are read)")},
        {"4-bit BMP", AddTexture(fourBit),
         TextureLine(fourBit, "unsupported bits per pixel (4; 24 and 32 are read)")},
        {"compressed BMP", AddTexture(rle),
         TextureLine(rle, "unsupported format (compressed BMP, compression 1)")},
        {"PNG named .bmp", AddTexture(notBmp),
         TextureLine(notBmp, "unsupported format (not a BMP file: no \"BM\" signature)")},
        {"pixels past the end", AddTexture(offset),
         TextureLine(offset, "damaged (pixel data starts past the end of the file)")},
        {"top-down TGA", AddTexture(topDown),
         TextureLine(topDown, "unsupported format (TGA stored top row first)")},
        {"grey TGA", AddTexture(greyTga),
         TextureLine(greyTga, "unsupported bits per pixel (8; 24 and 32 are read)")},
        {"held open", AddTexture(held),
         TextureLine(held, "cannot be read (in use: another open holds it)")},
        {"wider than the driver", AddTexture(wide),
         TextureLine(wide, "unsupported size (" + std::to_string(maxSide + 1) +
                               " x 1; the driver's largest texture side is " +
                               std::to_string(maxSide) + ")")},
        {"over the budget", AddTexture(huge),
         TextureLine(huge, "over the memory budget (9000 x 9900 needs about ...")},
    });
    // Reached even if ExpectLines stopped early, as its assertions do not end this test.
    plat::CloseFile(holder);
    // A load that fails must leave no entry behind in the texture table.
    EXPECT_TRUE(textures::Table().empty());
}

// One pack with a fault in most of its chunks serves the chunk loads, and separate small files
// serve the opens that fail on the pack itself.
TEST_F(LoadFailures, PacksAndChunksSayWhyTheyGiveNil) {
    // Four RGBA pixels, 16 bytes, shared by the texture chunks. "Short" claims 4 x 4 pixels, which
    // need 4 * 4 * 4 = 64 bytes, and so comes up 48 short.
    const Buffer rgba(2 * 2 * 4, 200);
    // The patches below address chunks by position, counted from 0: "Broken" is 2 and "Cut" is 5.
    // Adding or moving a chunk means changing those indices too.
    Buffer pack = BuildPack({
        DataChunk("Level.dat", "level one"),
        Chunk("Smoke", krelpak::RawTexturePayload(tcqNone, 32, 2, 2, rgba.data(), rgba.size())),
        Chunk("Broken", krelpak::RawTexturePayload(tcqNone, 32, 2, 2, rgba.data(), rgba.size())),
        Chunk("Short", krelpak::RawTexturePayload(tcqNone, 32, 4, 4, rgba.data(), rgba.size())),
        Chunk("Odd", krelpak::RawTexturePayload(7, 32, 2, 2, rgba.data(), rgba.size())),
        DataChunk("Cut", "data"),
    });
    // Get returns where the chunk's stream starts in the file, and clearing its first byte spoils
    // the zlib header, so inflating stops with a data error.
    pack[Get(pack, 2, Field::Offset)] = 0; // the zlib header of "Broken"
    // Raises the declared size by one, so the stream inflates properly but ends a byte short of
    // what the directory promises.
    Patch(pack, 5, Field::UnpackedSize, Get(pack, 5, Field::UnpackedSize) + 1);
    const std::string packPath = File("game.pak", pack);
    // Stays open until TearDown: the chunk loads read from it, and the "open already" entry fails
    // because this open holds the file.
    PPackFile p = Open(packPath);
    ASSERT_NE(p, nullptr);

    Buffer counted = BuildPack({DataChunk("a", "b")});
    // The entry count lies at byte 16, behind the 16 characters of the signature. 70000 is above
    // the cap of 65536, so the count itself is refused.
    Put(counted, 16, 70000, 4);
    Buffer longDirectory = BuildPack({DataChunk("a", "b")});
    // 4000 is within the cap, so this pack passes that check and fails because its one-entry file
    // is too short for such a directory.
    Put(longDirectory, 16, 4000, 4);
    const std::string tooMany = File("many.pak", counted);
    const std::string past = File("past.pak", longDirectory);
    const std::string notPack = File("readme.pak", Buffer(40, 'x'));

    auto open = [](const std::string& path) {
        return [path] { return krelOpenPack(path.c_str()) == nullptr; };
    };
    auto openLine = [](const std::string& path, const std::string& reason) {
        return "krelOpenPack(" + Quoted(path) + ") failed: " + reason;
    };
    // The closure keeps the name as a bare pointer, so pass string literals, which outlive the
    // table.
    auto texture = [p](const char* name) {
        return [p, name] {
            return krelReadTextureChunk(p, name, tfNearest, tmModulate, 0) == nullptr;
        };
    };
    auto data = [p](const char* name) {
        return [p, name] {
            uint32_t size = 0;
            return krelReadChunk(p, name, &size) == nullptr;
        };
    };
    // Chunk loads log the pack's path as well as the chunk's name, and the path is the one the
    // pack was opened with.
    auto chunkLine = [&](const char* call, const std::string& name, const std::string& reason) {
        return std::string(call) + "(" + Quoted(packPath) + ", " + Quoted(name) +
               ") failed: " + reason;
    };
    ExpectLines({
        {"missing pack", open(Path("none.pak")), openLine(Path("none.pak"), "not found")},
        {"nil pack name", [] { return krelOpenPack(nullptr) == nullptr; },
         "krelOpenPack(nil) failed: no file name"},
        {"not a pack", open(notPack),
         openLine(notPack, "not a pack file (no \"KestrelPakage_v1\" signature)")},
        {"open already", open(packPath),
         openLine(packPath, "cannot be read (in use: another open holds it)")},
        {"count over the cap", open(tooMany),
         openLine(tooMany, "damaged (70000 directory entries; a pack may have 65536)")},
        {"directory past the end", open(past),
         openLine(past, "damaged (the directory of 4000 entries runs past the end of the file)")},
        {"unknown data chunk", data("Level2.dat"),
         chunkLine("krelReadChunk", "Level2.dat", "not found")},
        {"data chunk in the wrong case", data("level.dat"),
         chunkLine("krelReadChunk", "level.dat",
                   "not found (the pack has \"Level.dat\", which differs in case)")},
        {"nil pack", [] { return krelReadChunk(nullptr, "x", nullptr) == nullptr; },
         "krelReadChunk(nil, \"x\") failed: no pack (nil)"},
        {"data chunk short of its size", data("Cut"),
         chunkLine("krelReadChunk", "Cut", "damaged (it inflates to ...")},
        {"unknown texture chunk", texture("Fire"),
         chunkLine("krelReadTextureChunk", "Fire", "not found")},
        {"stream that does not inflate", texture("Broken"),
         chunkLine("krelReadTextureChunk", "Broken",
                   "damaged (its zlib stream does not inflate: data error)")},
        {"pixels short of the size", texture("Short"),
         chunkLine("krelReadTextureChunk", "Short",
                   "damaged (4 x 4 pixels need 64 bytes, it holds 16)")},
        {"unknown compression", texture("Odd"),
         chunkLine("krelReadTextureChunk", "Odd", "unsupported format (compression 7)")},
    });
}

TEST_F(LoadFailures, FontsSayWhyTheyGiveNil) {
    const std::string noColumns = File("cols.fnt", Metrics(3, 0, 1, 3));
    const std::string cut = File("cut.fnt", Metrics(5, 5, 1, 2));
    const std::string header = File("header.fnt", Buffer(6, 1));
    const std::string good = File("good.fnt", Metrics(3, 3, 1, 3));
    // Passes nil for the atlas, so the metrics file is the one thing that can fail, and the
    // expected line shows that nil as the second argument.
    auto load = [](const std::string& path) {
        return [path] { return krelLoadFont(path.c_str(), nullptr) == nullptr; };
    };
    auto line = [](const std::string& path, const std::string& reason) {
        return "krelLoadFont(" + Quoted(path) + ", nil) failed: " + reason;
    };
    ExpectLines({
        {"missing metrics", load(Path("none.fnt")), line(Path("none.fnt"), "not found")},
        {"no columns", load(noColumns), line(noColumns, "damaged (0 columns, 1 rows)")},
        {"widths cut short", load(cut), line(cut, "damaged (5 widths declared, 2 present)")},
        {"shorter than the header", load(header),
         line(header, "damaged (6 bytes; the metrics header has 10)")},
        // The font loads without its atlas: the atlas's own load says why.
        {"missing atlas",
         [&] {
             // Here the font itself must come back, with a nil Texture, so "failed" means the
             // atlas alone. Texture is read before the font is freed.
             PFont f = krelLoadFont(good.c_str(), Path("atlas.tga").c_str());
             const bool withoutAtlas = f && !f->Texture;
             krelFreeFont(f);
             return withoutAtlas;
         },
         "krelAddTexture(" + Quoted(Path("atlas.tga")) + ") failed: not found"},
        {"no columns to generate",
         [] { return krelGenFont(32, "Sans", 16, 16, 32, 127, 0, 0, 0) == nullptr; },
         "krelGenFont(\"Sans\") failed: unsupported request (MaxColumns is 0)"},
    });
}

TEST_F(LoadFailures, DevILSaysWhyItGivesNil) {
    // SetUp started the engine without DevIL, so it is started again with it. TearDown then
    // destroys this second engine.
    krelDestroy();
    ASSERT_NE(krelInit(optDevIL, nullptr, 0, 0, 64, 64, "devil", 0), 0u);
    // The option still being set after start-up shows that the library was found; without it the
    // table would report other reasons.
    ASSERT_TRUE(HasOption(optDevIL)) << "libIL.so.1 could not be bound";
    Buffer png = pngtest::PalettePng().Build();
    // Written before the buffer is cut, so this file stays whole while the next one gets the first
    // 40 bytes.
    const std::string good = File("good.png", png);
    png.resize(40); // ends inside its palette
    const std::string cut = File("cut.png", png);
    ExpectLines({
        {"missing", AddTexture(Path("none.png")), TextureLine(Path("none.png"), "not found")},
        {"damaged", AddTexture(cut), TextureLine(cut, "damaged (DevIL error 0x...")},
        {"DevIL released",
         [&] {
             // This load is meant to succeed and so to write no line; a line from it would break
             // the count of one per entry. The entry stands last because DevIL is gone after it.
             krelAddTexture(good.c_str(), tfLinear, tmModulate, tcqNone, 0, 1, 0);
             krelClearTextures(); // releases DevIL: later loads have no reader
             return AddTexture(good)();
         },
         TextureLine(good, "DevIL is not loaded (krelClearTextures released it)")},
    });
}

// A failure logged between the opening and the closing line of an application's block must land
// between them, without ending the block or disturbing its order.
TEST_F(LoadFailures, ALineJoinsABlockTheApplicationHasOpen) {
    krelWriteLogString("my block", 1, 0);
    EXPECT_EQ(krelOpenPack(nullptr), nullptr);
    krelWriteLogString("end of my block", 0, 1);
    const std::vector<std::string> lines = LogLines();
    // Guards the index below: with fewer than 3 lines, size() - 3 would wrap round to a huge
    // unsigned number.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "my block");
    EXPECT_EQ(lines[lines.size() - 2], "krelOpenPack(nil) failed: no file name");
    EXPECT_EQ(lines.back(), "end of my block");
}

// Packs need no rendering context, so they may be opened on a loading thread of the
// application while the application thread loads too: every line is written whole.
TEST_F(LoadFailures, LinesFromTwoThreadsStayWhole) {
    const size_t before = LogLines().size();
    constexpr int kEach = 40;
    // Runs on both threads at once; each call builds its own path string, so the threads share no
    // buffer of the test.
    auto openMissing = [this](const char* name) {
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(krelOpenPack(Path(name).c_str()), nullptr);
    };
    std::thread loader(openMissing, "loader.pak");
    openMissing("main.pak");
    // The log is read after the join, when both threads have written their last line.
    loader.join();
    const std::vector<std::string> lines = LogLines();
    // 40 lines from each thread make 80. A lost line or one split in two changes the count, while
    // two lines run together also fail the comparison below.
    ASSERT_EQ(lines.size(), before + 2 * kEach);
    // The order in which the threads take turns is not fixed, so each line may be either of the
    // two, as long as it is complete.
    for (size_t i = before; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i] ==
                        "krelOpenPack(" + Quoted(Path("loader.pak")) + ") failed: not found" ||
                    lines[i] == "krelOpenPack(" + Quoted(Path("main.pak")) + ") failed: not found")
            << lines[i];
}

// Calls the formatter directly, without an engine. A newline becomes the four characters \x0A and
// a quote \x22, so a name can neither break the line nor seem to end early. Of 300 characters the
// first 255 are kept, followed by three dots, and a nil name is written as nil without quotes.
TEST(LoadFailureNames, StayOneLineWhateverTheName) {
    const std::string longName(300, 'a');
    const std::string line =
        log::FailureLine("krelOpenPack", {"a\nb\"c", longName.c_str(), nullptr}, "not found");
    EXPECT_EQ(line, "krelOpenPack(\"a\\x0Ab\\x22c\", \"" + std::string(255, 'a') +
                        "...\", nil) failed: not found");
}

// ---- KREL_LOG=stderr ---------------------------------------------------------------------------

class LogOnStandardError : public ::testing::Test {
protected:
    // Sets the variable before the test's first engine call and leaves krelInit to the test, since
    // one of them needs a load that fails before start-up.
    void SetUp() override {
        setenv("KREL_LOG", "stderr", 1);
        UseTestClock();
    }
    void TearDown() override {
        krelDestroy();
        unsetenv("KREL_LOG");
        UseRealClock();
    }
};

TEST_F(LogOnStandardError, CopiesEveryLineAlsoBeforeStartUp) {
    ::testing::internal::CaptureStderr();
    // Fails for want of a rendering context, whatever the file, and happens while no log file
    // exists, so standard error is the one place its line can be found.
    EXPECT_EQ(krelAddTexture("ship.bmp", tfLinear, tmModulate, tcqNone, 0, 1, 0), nullptr);
    ASSERT_NE(krelInit(0, nullptr, 0, 0, 64, 64, "stderr", 0), 0u);
    EXPECT_EQ(krelOpenPack(nullptr), nullptr);
    // The engine's lines on standard error (whatever else the window system wrote there).
    std::vector<std::string> copied;
    // Fetching the captured text also ends the capture.
    std::istringstream err(::testing::internal::GetCapturedStderr());
    // Keeps the lines that carry the engine's prefix and strips its 12 characters, leaving the
    // text as the log has it.
    for (std::string l; std::getline(err, l);)
        if (l.starts_with("KestrelLib: ")) copied.push_back(l.substr(12));
    // The line from before start-up, then every line of the log in its order.
    std::vector<std::string> expected = {"krelAddTexture(\"ship.bmp\") failed: no rendering "
                                         "context yet"};
    // The log begins at start-up and lacks the earlier line, which is why `expected` starts with
    // that line written by hand.
    const std::vector<std::string> logged = LogLines();
    expected.insert(expected.end(), logged.begin(), logged.end());
    EXPECT_EQ(copied, expected);
    // Pins the content too: the comparison above would also hold if the failed open had been
    // missing from both places.
    EXPECT_EQ(logged.back(), "krelOpenPack(nil) failed: no file name");
}

// With optNoLog the variable has no effect: neither a failed load nor the application's own line
// reaches standard error.
TEST_F(LogOnStandardError, NothingWithoutTheLog) {
    // Started before the capture, so that anything printed during start-up stays out of the
    // comparison with an empty text, which filters nothing.
    ASSERT_NE(krelInit(optNoLog, nullptr, 0, 0, 64, 64, "nolog", 0), 0u);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(krelOpenPack(nullptr), nullptr);
    krelWriteLogString("application line", 1, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
