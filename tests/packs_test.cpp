// Pack files: opening and locking, the directory, name matching, data chunks, texture chunks
// uploaded raw or handed to the driver as S3TC blocks, and damaged packs that must read as nil.
#include "harness.h"
#include "pack_fixtures.h"

#include "engine/frame/frame.h"
#include "engine/platform/testhooks.h"
#include "engine/resources/packs.h"
#include "engine/resources/textures.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace krel;
using namespace krel::testing;
using namespace packtest;

namespace {

// Reads a data chunk into a string; nullopt when the read returns nil.
std::optional<std::string> ReadData(PPackFile pack, const char* name) {
    // The marker value lets each nil result also prove that the out parameter was left alone, so
    // the tests for missing names and damaged chunks get that check for free.
    uint32_t size = 0xDEADBEEF;
    void* block = krelReadChunk(pack, name, &size);
    if (!block) {
        EXPECT_EQ(size, 0xDEADBEEFu) << "Size changed by a failed read";
        return std::nullopt;
    }
    // Built from pointer and length, so zero bytes inside the data survive and an empty chunk
    // gives an empty string, distinct from nullopt.
    std::string out(static_cast<const char*>(block), size);
    // The block belongs to the caller and is released with free, not delete; the copy above has to
    // be made first.
    std::free(block);
    return out;
}

// Fixture that owns the packs a test opens. TearDown runs before the members are destroyed, so the
// packs in open_ are closed before dir_ removes their files.
class PackFiles : public ::testing::Test {
protected:
    void TearDown() override {
        for (PPackFile p : open_)
            krelClosePack(p);
    }
    // Returns the full path for tests that open and close the pack themselves. An existing file of
    // the same name is overwritten.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir_.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    // Writes the bytes as a file and opens it; closed at the end of the test.
    PPackFile Open(const std::vector<uint8_t>& bytes) {
        // Each call gets a new file name because earlier packs stay open until TearDown, and a
        // path that is still open cannot be opened again. A refused file gives nil and is not
        // recorded.
        PPackFile p = krelOpenPack(Write("p" + std::to_string(files_++) + ".pak", bytes).c_str());
        if (p) open_.push_back(p);
        return p;
    }

    ScratchDir dir_;
    std::vector<PPackFile> open_;
    int files_ = 0;
};

// Builds the start of a pack: the signature followed by the entry count, low byte first. A count
// of 300 becomes 2C 01 00 00. With a 16-byte signature this makes 20 bytes, and the directory
// entries of 32 bytes each follow from there.
std::vector<uint8_t> Header(const std::string& signature, uint32_t count) {
    std::vector<uint8_t> out = Bytes(signature);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(count >> (8 * i)));
    return out;
}

// Level 0 of a texture as RGBA bytes.
std::vector<uint8_t> ReadLevel0(PTexture t) {
    // The size is required by the call but dropped here; callers compare the whole byte vector,
    // which also catches a wrong size.
    int w = 0, h = 0;
    return ReadTextureLevel(t, 0, w, h);
}

TEST_F(PackFiles, OpenRefusesWhatIsNotAPack) {
    std::vector<uint8_t> oneEntryOfTwo = Header("KestrelPakage_v1", 2);
    // Room for one zero-filled entry: 20 + 32 = 52 bytes, while a count of 2 needs 20 + 64 = 84.
    oneEntryOfTwo.resize(20 + 32);
    const std::vector<uint8_t> kSignature = Bytes("KestrelPakage_v1");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The signature with an inner zero byte is built with an explicit length of 16. That keeps the
    // bytes after the zero and leaves the count at byte 16, so only the signature can be the
    // reason for the refusal.
    const Case cases[] = {
        {"empty file", {}},
        {"signature cut short", Bytes("KestrelPakage_v")},
        {"signature without a count", kSignature},
        {"other version", Header("KestrelPakage_v2", 0)},
        {"signature in other case", Header("kestrelPakage_v1", 0)},
        {"signature ending at a zero byte", Header(std::string("KestrelPak\0age_v1", 16), 0)},
        {"count of one without its entry", Header("KestrelPakage_v1", 1)},
        {"count larger than the directory", oneEntryOfTwo},
        {"count of 2^32-1", Header("KestrelPakage_v1", 0xFFFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Open(c.bytes), nullptr);
    }
    EXPECT_EQ(krelOpenPack(dir_.File("missing.pak").c_str()), nullptr);
    EXPECT_EQ(krelOpenPack(dir_.Path().c_str()), nullptr) << "a directory";
    EXPECT_EQ(krelOpenPack(nullptr), nullptr);

    // A file whose signature is right and whose count is 0 opens; nothing can be read from it.
    PPackFile empty = Open(Header("KestrelPakage_v1", 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Count, 0u);
    EXPECT_EQ(empty->Chunks, nullptr);
    EXPECT_EQ(ReadData(empty, ""), std::nullopt);
    EXPECT_EQ(krelReadTextureChunk(empty, "x", tfLinear, tmModulate, 0), nullptr);
}

TEST_F(PackFiles, DirectoryIsReadAndTheFileHeldUntilClosed) {
    std::vector<krelpak::ChunkSpec> chunks = {DataChunk("first", "one"),
                                              DataChunk("second", "two")};
    // The other chunk keeps the default level 6 of the Chunk helper, so the two entries must come
    // back with different Quality values.
    chunks[1].level = 0;
    const std::vector<uint8_t> bytes = BuildPack(chunks);
    const std::string path = Write("held.pak", bytes);

    // Opened directly and not through Open, because this test closes the pack itself and TearDown
    // must not close it a second time.
    PPackFile pack = krelOpenPack(path.c_str());
    ASSERT_NE(pack, nullptr);
    EXPECT_GE(pack->Handle, 0);
    ASSERT_EQ(pack->Count, 2u);
    EXPECT_STREQ(pack->Chunks[1].Name, "second");
    EXPECT_EQ(pack->Chunks[1].Quality, l0);
    EXPECT_EQ(pack->Chunks[0].Quality, l6);
    // Get picks the fields straight out of the written bytes, independently of the engine's
    // reader. Entry 1 has its Offset at byte 20 + 32 + 20 = 72.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(pack->Chunks[i].Offset, Get(bytes, i, Field::Offset));
        EXPECT_EQ(pack->Chunks[i].PackedSize, Get(bytes, i, Field::PackedSize));
        EXPECT_EQ(pack->Chunks[i].UnpackedSize, Get(bytes, i, Field::UnpackedSize));
    }

    EXPECT_EQ(krelOpenPack(path.c_str()), nullptr) << "opened twice while open";
    // The second chunk is read before the first, so a reader that merely continued from where the
    // last read ended would fail here.
    EXPECT_EQ(ReadData(pack, "second"), "two") << "reads do not depend on a file position";
    EXPECT_EQ(ReadData(pack, "first"), "one");
    krelClosePack(pack);

    PPackFile again = krelOpenPack(path.c_str());
    EXPECT_NE(again, nullptr) << "closing releases the file";
    krelClosePack(again);
    krelClosePack(nullptr);
}

TEST_F(PackFiles, DirectoryCountIsCappedAndEntriesReadInBatches) {
    // Sparse files (no disk blocks) whose directory fills them: the cap decides at once, and a
    // hostile count never makes the reader allocate or read in proportion to the file.
    const struct {
        uint32_t count;
        bool opens;
    } cases[] = {{krel::pack::kMaxChunkCount, true},
                 {krel::pack::kMaxChunkCount + 1, false},
                 {67108864, false}}; // a 2 GiB directory
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const std::string path =
            Write("sparse" + std::to_string(c.count) + ".pak", Header("KestrelPakage_v1", c.count));
        // The file gets exactly the length its count calls for, so a refusal cannot come from a
        // directory that is too short. The 64-bit product matters for the largest case: 67108864 *
        // 32 is 2^31, which no longer fits a signed 32-bit integer.
        std::filesystem::resize_file(path, 20 + uint64_t(c.count) * 32);
        PPackFile pack = krelOpenPack(path.c_str());
        EXPECT_EQ(pack != nullptr, c.opens);
        if (pack) {
            EXPECT_EQ(pack->Count, c.count);
        }
        // Closed within the round, since this pack was not opened through Open; for the refused
        // files the pointer is nil, which closing accepts.
        krelClosePack(pack);
    }
    std::vector<uint8_t> tooMany;
    std::string error;
    // The writer has to refuse one chunk more than the reader's cap, otherwise it could produce
    // packs that the engine cannot open.
    EXPECT_FALSE(krelpak::BuildPack(std::vector<krelpak::ChunkSpec>(krel::pack::kMaxChunkCount + 1),
                                    tooMany, error));

    // Entries on both sides of the reader's batches come back in order.
    std::vector<krelpak::ChunkSpec> chunks;
    // Name and data both depend on the index, so an entry that lands in the wrong slot shows up.
    // Entry 128, for example, is "c128" and holds "896".
    for (int i = 0; i < 300; ++i)
        chunks.push_back(DataChunk("c" + std::to_string(i), std::to_string(i * 7)));
    PPackFile pack = Open(BuildPack(chunks));
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->Count, 300u);
    // The pairs 127/128 and 255/256 lie on either side of multiples of 128; 0 and 299 are the two
    // ends of the directory.
    for (int i : {0, 127, 128, 255, 256, 299}) {
        EXPECT_EQ(std::string(pack->Chunks[i].Name), "c" + std::to_string(i));
        EXPECT_EQ(ReadData(pack, ("c" + std::to_string(i)).c_str()), std::to_string(i * 7));
    }
}

TEST_F(PackFiles, NamesMatchTrimmedAndCaseSensitivelyAndTheLastEqualEntryWins) {
    // The stored names carry what has to be cut off: trailing blanks, a tab and a control
    // character, and text after a zero byte. "dup" and "dup  " become equal once trimmed, and 19
    // characters is the longest name a chunk stores.
    PPackFile pack = Open(BuildPack({
        DataChunk("Slider.tga   ", "slider"),
        DataChunk("Ctrl\t\x01", "ctrl"),
        DataChunk("NineteenCharsName19", "nineteen"),
        DataChunk(std::string("ab\0cd", 5), "ab"),
        DataChunk("dup", "first"),
        DataChunk("other", "other"),
        DataChunk("dup  ", "third"),
    }));
    ASSERT_NE(pack, nullptr);
    struct Case {
        const char* request;
        std::optional<std::string> data;
    };
    // Only the stored name is trimmed, the request is compared as given. "Slider.tga" therefore
    // finds the entry stored with three blanks, while "Slider.tga " with one blank finds nothing.
    // Names one character shorter or longer than the 19-character entry must not match it either.
    const Case cases[] = {
        {"Slider.tga", "slider"},
        {"slider.tga", std::nullopt},
        {"Slider.tga ", std::nullopt},
        {"Ctrl", "ctrl"},
        {"NineteenCharsName19", "nineteen"},
        {"NineteenCharsName1", std::nullopt},
        {"NineteenCharsName19X", std::nullopt},
        {"ab", "ab"},
        {"dup", "third"},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "request \"" << c.request << "\"");
        EXPECT_EQ(ReadData(pack, c.request), c.data);
    }
    EXPECT_EQ(ReadData(pack, nullptr), std::nullopt);
}

TEST_F(PackFiles, DataChunksComeBackWhole) {
    // 70000 bytes do not fit a 16-bit length, and a deflate block without compression holds at
    // most 65535 bytes, so the level 0 chunk needs more than one block.
    std::string binary(70000, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) >> 3);
    std::vector<krelpak::ChunkSpec> chunks = {DataChunk("stored", binary),
                                              DataChunk("best", binary), DataChunk("empty", "")};
    // Level 0 stores the bytes without compressing them and level 9 compresses the most; both must
    // give back the same data.
    chunks[0].level = 0;
    chunks[1].level = 9;
    PPackFile pack = Open(BuildPack(chunks));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(ReadData(pack, "stored"), binary);
    EXPECT_EQ(ReadData(pack, "best"), binary);
    EXPECT_EQ(ReadData(pack, "empty"), "") << "an empty chunk is a block, not nil";

    void* block = krelReadChunk(pack, "best", nullptr);
    EXPECT_NE(block, nullptr) << "Size may be nil";
    std::free(block);
    EXPECT_EQ(ReadData(nullptr, "best"), std::nullopt);
}

TEST_F(PackFiles, DamagedDataChunksReadAsNil) {
    const std::string text = "hello, damaged world";
    // Three bytes, too few for the header of a data payload, although the stream itself inflates
    // without error.
    std::vector<uint8_t> shortPayload = {0, 1, 2};
    std::vector<uint8_t> lyingSize =
        krelpak::DataPayload(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // Byte 1 is the low byte of the payload's Size field. The text has 20 characters, so the field
    // now claims 21, one more than the payload holds.
    lyingSize[1] = uint8_t(text.size() + 1);
    // Damage goes into entry 0, "d"; "ok" stays intact to show that one bad chunk does not affect
    // its neighbour.
    const std::vector<uint8_t> good = BuildPack({DataChunk("d", text), DataChunk("ok", "fine")});
    // The true values are read from the good pack so that the cases can be set just beside them,
    // whatever size the compressor produced.
    const uint32_t offset = Get(good, 0, Field::Offset);
    const uint32_t packed = Get(good, 0, Field::PackedSize);
    const uint32_t unpacked = Get(good, 0, Field::UnpackedSize);
    const uint32_t fileSize = uint32_t(good.size());

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Changes one directory field of "d" in a copy, so every case starts from the undamaged pack.
    auto patched = [&](Field f, uint32_t v) {
        std::vector<uint8_t> b = good;
        Patch(b, 0, f, v);
        return b;
    };
    // XOR with a nonzero value changes the byte whatever it held, so the damage cannot turn out to
    // be a no-op.
    auto flipped = [&](size_t at) {
        std::vector<uint8_t> b = good;
        b[at] ^= 0x55;
        return b;
    };
    // The directory cases attack each field from both sides. An offset of fileSize - packed / 2
    // starts inside the file but leaves only about half of the packed bytes, and offset 20 points
    // at the directory itself, so names are read as a stream. The last two cases have correct
    // directory fields and streams; only the payload inside is wrong.
    const Case cases[] = {
        {"offset past the end", patched(Field::Offset, fileSize + 10)},
        {"offset of 2^32-1", patched(Field::Offset, 0xFFFFFFFF)},
        {"stream running past the end", patched(Field::Offset, fileSize - packed / 2)},
        {"packed size past the end", patched(Field::PackedSize, fileSize)},
        {"packed size 0", patched(Field::PackedSize, 0)},
        {"packed size cutting the stream", patched(Field::PackedSize, packed - 4)},
        {"unpacked size one more than the stream gives",
         patched(Field::UnpackedSize, unpacked + 1)},
        {"unpacked size one less", patched(Field::UnpackedSize, unpacked - 1)},
        {"unpacked size of 2^32-1", patched(Field::UnpackedSize, 0xFFFFFFFF)},
        {"offset at the directory", patched(Field::Offset, 20)},
        {"deflate data altered", flipped(offset + packed / 2)},
        {"checksum altered", flipped(offset + packed - 1)},
        {"Size field beyond the payload",
         BuildPack({Chunk("d", lyingSize), DataChunk("ok", "fine")})},
        {"payload shorter than its header",
         BuildPack({Chunk("d", shortPayload), DataChunk("ok", "fine")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PPackFile pack = Open(c.bytes);
        // Opening must still succeed: bad offsets and sizes are found when the chunk is read, not
        // when the directory is loaded.
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(ReadData(pack, "d"), std::nullopt);
        EXPECT_EQ(ReadData(pack, "ok"), "fine") << "the other chunk is unharmed";
    }
    // The same pack cut anywhere inside the last stream: the damaged chunk reads as nil.
    std::vector<uint8_t> cut = good;
    // One byte less is enough, because the stream of "ok" ends the file. The roles are now
    // reversed: "ok" fails and "d" still reads.
    cut.resize(good.size() - 1);
    PPackFile pack = Open(cut);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(ReadData(pack, "ok"), std::nullopt);
    EXPECT_EQ(ReadData(pack, "d"), text);
}

// ---- Texture chunks --------------------------------------------------------------------------

std::vector<uint32_t> g_beeps; // frequency << 16 | ms
// Stands in for the platform's beep. Both values go into one number so that a test can compare the
// whole list at once: 1500 Hz for 500 ms is 1500 * 65536 + 500 = 98304500.
void RecordBeep(uint32_t frequency, uint32_t ms) {
    g_beeps.push_back(frequency << 16 | ms);
}

// Adds a running engine to the pack fixture, since reading a texture chunk creates a GL texture
// and an entry in the engine's texture table.
class PackTextures : public PackFiles {
protected:
    void SetUp() override {
        UseTestClock();
        // If this fails, the test body is skipped but TearDown still runs.
        ASSERT_NE(krelInit(optNoLog, nullptr, 0, 0, 64, 64, "packs", 0), 0u);
        // The list is global and would otherwise carry beeps over from an earlier test.
        g_beeps.clear();
        plat::test::SetBeepHandler(RecordBeep);
    }
    void TearDown() override {
        // The base version has to be called by hand, as this override replaces it; without the
        // call the packs in open_ would stay open. It runs first, so they are closed while the
        // engine still exists.
        PackFiles::TearDown();
        plat::test::SetBeepHandler(nullptr);
        krelDestroy();
    }
};

// Lets the pack writer encode the image, giving a 15-byte header followed by pixels or blocks. The
// check is an EXPECT because the fatal ASSERT macros cannot be used in a function that returns a
// value.
krelpak::ChunkSpec TextureChunk(const std::string& name, const krelpak::Image& image,
                                krelpak::TextureFormat format) {
    krelpak::ChunkSpec c;
    c.name = name;
    std::string error;
    EXPECT_TRUE(krelpak::TexturePayload(image, format, c.payload, error)) << error;
    return c;
}

TEST_F(PackTextures, RawChunksUploadAsStoredAndOutliveThePack) {
    // 3 pixels of 24 bits make rows of 9 bytes: any row padding would skew the image.
    const krelpak::Image rgb = Pattern(3, 2, 24), rgba = Pattern(2, 2, 32);
    PPackFile pack = Open(BuildPack({TextureChunk("rgb", rgb, krelpak::TextureFormat::Raw),
                                     TextureChunk("rgba", rgba, krelpak::TextureFormat::Raw)}));
    ASSERT_NE(pack, nullptr);
    // Counts are compared with this starting value, so the test does not depend on how many
    // textures the engine already holds.
    const size_t before = textures::Table().size();

    PTexture t24 = krelReadTextureChunk(pack, "rgb", tfNearest, tmReplace, 1);
    PTexture t32 = krelReadTextureChunk(pack, "rgba", tfLinear, tmDecal, 0);
    ASSERT_NE(t24, nullptr);
    ASSERT_NE(t32, nullptr);
    krelClosePack(pack);
    // The pack was closed by hand just above; leaving it in the list would make TearDown close it
    // again.
    open_.clear();
    ASSERT_EQ(textures::Table().size(), before + 2);

    EXPECT_EQ(t24->Width, 3u);
    EXPECT_EQ(t24->Height, 2u);
    EXPECT_EQ(t24->BitsPerPixel, 24);
    EXPECT_EQ(t24->Alpha, 1);
    EXPECT_EQ(t24->Filter, tfNearest);
    EXPECT_EQ(t24->Mode, tmReplace);
    EXPECT_EQ(t24->Pixels, nullptr);
    EXPECT_EQ(t32->BitsPerPixel, 32);
    EXPECT_EQ(TextureLevelParameter(t24, GL_TEXTURE_INTERNAL_FORMAT), 3) << "three components";

    std::vector<uint8_t> expected24;
    // The texture has no alpha of its own, so GL reads it back as 255 after every three stored
    // bytes. The first pixel of the pattern is 11, 48, 85 and is expected as 11, 48, 85, 255.
    for (size_t i = 0; i < rgb.pixels.size(); i += 3) {
        expected24.insert(expected24.end(), rgb.pixels.begin() + i, rgb.pixels.begin() + i + 3);
        expected24.push_back(255);
    }
    EXPECT_EQ(ReadLevel0(t24), expected24);
    EXPECT_EQ(ReadLevel0(t32), rgba.pixels);
}

TEST_F(PackTextures, S3TCChunksGoToTheDriverUnchanged) {
    // Three things are needed: compressed uploads, the S3TC formats, and the entry point that
    // reads compressed data back for the comparison.
    if (!Frame().textureCompression || !Frame().s3tc || !CompressionEntries().getCompressedTexImage)
        GTEST_SKIP() << "driver without S3TC";
    const krelpak::Image image = Pattern(8, 8, 32);
    struct Case {
        krelpak::TextureFormat format;
        GLenum internal;
    };
    const Case cases[] = {
        {krelpak::TextureFormat::DXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {krelpak::TextureFormat::DXT1Alpha, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
        {krelpak::TextureFormat::DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
        {krelpak::TextureFormat::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "internal format 0x" << std::hex << c.internal);
        const krelpak::ChunkSpec chunk = TextureChunk("t", image, c.format);
        // The blocks start after the 15-byte header, whose last field, DataSize, occupies bytes 11
        // to 14. An 8 x 8 image has four blocks: 32 bytes for the DXT1 formats, 64 for DXT3 and
        // DXT5.
        const std::vector<uint8_t> blocks(chunk.payload.begin() + 15, chunk.payload.end());
        PPackFile pack = Open(BuildPack({chunk}));
        ASSERT_NE(pack, nullptr);
        PTexture t = krelReadTextureChunk(pack, "t", tfLinear, tmModulate, 1);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(TextureLevelParameter(t, GL_TEXTURE_INTERNAL_FORMAT), GLint(c.internal));
        EXPECT_EQ(TextureLevelParameter(t, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), GLint(blocks.size()));
        std::vector<uint8_t> stored(blocks.size());
        // The entry point is kept untyped and needs the cast before the call. It reads level 0 of
        // whichever texture is bound to GL_TEXTURE_2D, so t has to be the bound one here.
        reinterpret_cast<PFNGLGETCOMPRESSEDTEXIMAGEARBPROC>(
            CompressionEntries().getCompressedTexImage)(GL_TEXTURE_2D, 0, stored.data());
        // Equal bytes show that the blocks were neither decoded nor compressed again on the way.
        EXPECT_EQ(stored, blocks);
    }
}

TEST_F(PackTextures, DamagedTextureChunksCreateNothing) {
    const krelpak::Image image = Pattern(4, 4, 32);
    // The two undamaged payloads hold 64 bytes of pixels (4 x 4 x 4) and a single DXT5 block of 16
    // bytes; the sizes in the cases below are chosen against these.
    const std::vector<uint8_t> raw = TextureChunk("t", image, krelpak::TextureFormat::RGBA).payload;
    const std::vector<uint8_t> dxt = TextureChunk("t", image, krelpak::TextureFormat::DXT5).payload;
    // Takes the payload by value and returns the changed copy, so calls can be nested to alter two
    // fields. The value is written low byte first; compression and bits per pixel are one byte
    // wide and pass 1.
    auto field = [](std::vector<uint8_t> payload, size_t at, uint32_t value, int bytes = 4) {
        for (int i = 0; i < bytes; ++i)
            payload[at + i] = uint8_t(value >> (8 * i));
        return payload;
    };
    // Drops bytes from the end. With drop = size - 10 exactly 10 bytes remain, less than the
    // 15-byte header.
    auto truncated = [](std::vector<uint8_t> payload, size_t drop) {
        payload.resize(payload.size() - drop);
        return payload;
    };
    // The claims just exceed the data: width 5 needs 5 * 4 * 4 = 80 bytes, 24 bits with height 6
    // needs 4 * 6 * 3 = 72, both over 64. Height 5 in DXT5 needs a second row of blocks, 32 bytes
    // over 16. Width 0x40000000 makes 2^28 blocks of 16 bytes, or 2^32 bytes, which would wrap to
    // 0 in 32-bit arithmetic and seem to fit.
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
    };
    // Offsets in the payload: 1 compression, 2 bits per pixel, 3 width, 7 height, 11 DataSize.
    const Case cases[] = {
        {"DataSize beyond the payload", field(raw, 11, 65)},
        {"compression byte 5", field(raw, 1, 5, 1)},
        {"compression byte 255", field(dxt, 1, 255, 1)},
        {"raw pixels fewer than width x height", field(raw, 3, 5)},
        {"24-bit claim still short", field(field(raw, 2, 24, 1), 7, 6)},
        {"S3TC blocks fewer than the image needs", field(dxt, 7, 5)},
        {"width beyond any texture", field(field(dxt, 3, 0x40000000), 7, 1)},
        {"header cut short", truncated(raw, raw.size() - 10)},
        {"pixel data cut short", truncated(dxt, 1)},
    };
    const size_t before = textures::Table().size();
    // The writer packs each bad payload into a valid stream, so it inflates correctly and has to
    // be refused by the checks on its header and length. That is why no beep is expected after the
    // loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PPackFile pack = Open(BuildPack({Chunk("t", c.payload)}));
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(krelReadTextureChunk(pack, "t", tfLinear, tmModulate, 0), nullptr);
        // A refused chunk must not leave an entry behind in the texture table.
        EXPECT_EQ(textures::Table().size(), before);
    }
    EXPECT_TRUE(g_beeps.empty()) << "only chunks that do not inflate beep";

    // A stream that does not inflate: nil and one beep of 1500 Hz for 500 ms.
    std::vector<uint8_t> bytes = BuildPack({Chunk("t", raw)});
    // Inverts the fourth byte of the compressed stream in the finished pack. The directory stays
    // correct, so the pack opens and the failure appears only on inflating.
    bytes[Get(bytes, 0, Field::Offset) + 3] ^= 0xFF;
    PPackFile pack = Open(bytes);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(krelReadTextureChunk(pack, "t", tfLinear, tmModulate, 0), nullptr);
    // Comparing the whole list checks the number of beeps as well as pitch and length.
    EXPECT_EQ(g_beeps, std::vector<uint32_t>{1500u << 16 | 500u});
    EXPECT_EQ(textures::Table().size(), before);

    // Unknown names and a nil pack are silent.
    EXPECT_EQ(krelReadTextureChunk(pack, "T", tfLinear, tmModulate, 0), nullptr);
    // The name "T" differs from "t" only in case and counts as unknown, so neither this call nor
    // the one before may add to the single beep recorded so far.
    EXPECT_EQ(krelReadTextureChunk(nullptr, "t", tfLinear, tmModulate, 0), nullptr);
    EXPECT_EQ(g_beeps.size(), 1u);
}

} // namespace
