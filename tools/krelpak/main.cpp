// krelpak: writes KestrelLib pack files, lists their directory and extracts chunks.
#include "engine/resources/packs.h"
#include "tools/krelpak/image_sources.h"
#include "tools/krelpak/pack_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace pack = krel::pack;
using namespace krelpak;

// Runs the krelpak command line: Run picks the command, and Create, List or Extract does the work
// and returns the exit status. Create parses its options from left to right into a list of
// ChunkSpec, and only then builds the pack in memory and writes it. List and Extract both go
// through Open, which fills an OpenPack with the directory, and then inflate payloads through its
// source, so the OpenPack has to outlive those reads. Failures come back as a message in a string
// and end in Fail or UsageError, which print it and give the status.
constexpr int kExitFailure = 1; // missing or damaged files, write errors
constexpr int kExitUsage = 2;   // bad command line

// The text stops at "this krelpak reads:" because Run prints the result of ImageLibraries right
// after it; keep that sentence last when adding to the help.
const char kUsage[] =
    R"(krelpak - writes and reads KestrelLib pack files

Usage:
  krelpak create PACK [OPTIONS] ENTRY...
  krelpak list PACK
  krelpak extract PACK NAME [OUTPUT] [--data | --texture | --payload]
  krelpak --help

create writes PACK with one chunk per entry, in the order given. PACK is replaced only once
the whole pack is written. Options apply to the entries that follow them.
  -d, --data FILE       add the bytes of FILE as a data chunk (krelReadChunk)
  -t, --texture IMAGE   add an image as a texture chunk (krelReadTextureChunk): .bmp, .tga,
                        .png, and the other formats DevIL reads (.jpg, .gif, .pcx, ...)
  -n, --name NAME       name of the next chunk (default: the file's name); 1 to 19 bytes,
                        matched case-sensitively; names must be unique
  -f, --format FORMAT   pixel format of the following textures:
                          raw    as the image: 32-bit RGBA when it has transparency (an
                                 alpha channel, or a palette or grey PNG with a tRNS
                                 chunk), otherwise 24-bit RGB (default)
                          rgb    24-bit RGB
                          rgba   32-bit RGBA
                          dxt1   S3TC DXT1, opaque
                          dxt1a  S3TC DXT1 with 1-bit alpha (alpha below 128: transparent)
                          dxt3   S3TC DXT3, 4-bit alpha
                          dxt5   S3TC DXT5, interpolated alpha
  -z, --level N         zlib level of the following chunks: 0 (stored) to 9 (smallest);
                        default 9

list prints the directory: name, kind, zlib level, offset, packed and unpacked sizes, and the
format and size of texture chunks.

extract writes chunk NAME to OUTPUT (default: NAME in the current directory; "-" for the
standard output): the bytes of a data chunk, or a texture chunk as an uncompressed TGA image
(S3TC blocks decoded). The chunk's kind byte decides, unless one of these is given:
  --data      read the chunk as a data chunk
  --texture   read the chunk as a texture chunk
  --payload   write the whole inflated payload as stored

Exit status: 0 on success, 1 when a file is missing, damaged or cannot be written, 2 on a
usage error.

Images are read as stored (no gamma or colour-space conversion); this krelpak reads:
)";

// Returns the exit status, so that a command can report and leave in one statement: return
// Fail(...).
int Fail(const std::string& message) {
    std::fprintf(stderr, "krelpak: %s\n", message.c_str());
    return kExitFailure;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "krelpak: %s\nTry 'krelpak --help'.\n", message.c_str());
    return kExitUsage;
}

// ---- Reading packs ---------------------------------------------------------------------------

struct OpenPack {
    // The destructor closes the file, also when Open fails halfway, so callers return early
    // without any cleanup. Pass an OpenPack by reference: a copy would own the same file and
    // directory.
    std::FILE* file = nullptr;
    pack::Source source;
    uint32_t count = 0;
    // Released with free, so it has to come from malloc and not from new.
    TChunkHead* chunks = nullptr;
    ~OpenPack() {
        std::free(chunks);
        if (file) std::fclose(file);
    }
};

// The read callback of pack::Source. It returns the number of bytes read, with 0 for a failed
// seek, so a short count is how errors reach the reader. Each call moves the position of the
// shared FILE, so two reads of one pack must not overlap.
size_t ReadAt(const void* context, uint64_t offset, void* buffer, size_t count) {
    auto* f = static_cast<std::FILE*>(const_cast<void*>(context));
    if (fseeko(f, off_t(offset), SEEK_SET) != 0) return 0;
    return std::fread(buffer, 1, count, f);
}

// On failure p may already hold an open file; its destructor takes care of it.
bool Open(const std::string& path, OpenPack& p, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        error = "cannot read " + path + ": no such file";
        return false;
    }
    p.file = std::fopen(path.c_str(), "rb");
    if (!p.file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // The source has to be complete before ReadDirectory, which gets at the file only through it.
    // The context is the FILE owned by p, so the source is of no use once p is gone.
    p.source.size = size;
    p.source.readAt = ReadAt;
    p.source.context = p.file;
    std::string why;
    if (!pack::ReadDirectory(p.source, p.count, p.chunks, &why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

// A name of the full 19 bytes leaves no room for a terminating zero, so the length is bounded by
// the field and not found with strlen.
std::string EntryName(const TChunkHead& e) {
    return std::string(e.Name, strnlen(e.Name, pack::kNameBytes));
}

// The position in the table is the compression code stored in the chunk: 1 gives "dxt1", 3 gives
// "dxt3", and a code of 5 or more gives "?" instead of reading past the end.
const char* CompressionName(uint8_t c) {
    static const char* const kNames[] = {"raw", "dxt1", "dxt1a", "dxt3", "dxt5"};
    return c < 5 ? kNames[c] : "?";
}

// Prints a row for each chunk, damaged ones included, and reports the damage only after the table,
// through the exit status.
int List(const std::string& path) {
    OpenPack p;
    std::string error;
    if (!Open(path, p, error)) return Fail(error);
    std::printf("%-19s  %-7s  %5s  %10s  %10s  %10s  %s\n", "name", "kind", "level", "offset",
                "packed", "unpacked", "texture");
    bool damaged = false;
    for (uint32_t i = 0; i < p.count; ++i) {
        const TChunkHead& e = p.chunks[i];
        // Stays "damaged" unless LoadPayload succeeds; a payload that loads but does not parse
        // becomes "?" instead.
        std::string kind = "damaged", texture;
        pack::HeapBytes payload;
        // The directory does not store the kind: it is the first byte of the payload, so every
        // chunk has to be inflated to list it.
        if (pack::LoadPayload(p.source, e, payload)) {
            // An empty payload has no first byte to read, so 0xFF takes its place.
            const uint8_t k = e.UnpackedSize > 0 ? payload[0] : 0xFF;
            pack::TextureChunk t;
            pack::DataChunk d;
            if (k == pack::kKindTexture &&
                pack::ParseTextureChunk(payload.get(), e.UnpackedSize, t)) {
                kind = "texture";
                // The bit depth is added only for uncompressed textures, where it can differ; a
                // block format needs none, so code 1 at 64 by 32 pixels reads "dxt1 64x32".
                texture = std::string(CompressionName(t.compression)) +
                          (t.compression == tcqNone ? std::to_string(t.bitsPerPixel) : "") + " " +
                          std::to_string(t.width) + "x" + std::to_string(t.height);
            } else if (k == pack::kKindData &&
                       pack::ParseDataChunk(payload.get(), e.UnpackedSize, d)) {
                kind = "data";
            } else {
                kind = "?";
            }
        }
        // Only chunks that could not be loaded count as damage. A "?" row does not change the exit
        // status.
        damaged = damaged || kind == "damaged";
        std::printf("%-19s  %-7s  %5u  %10u  %10u  %10u  %s\n", EntryName(e).c_str(), kind.c_str(),
                    unsigned(e.Quality), e.Offset, e.PackedSize, e.UnpackedSize, texture.c_str());
    }
    if (damaged) return Fail(path + ": some chunks are damaged");
    return 0;
}

// Auto lets the kind byte of the payload decide; Extract replaces it with Data or Texture before
// it builds the output. The other values skip the look at the kind byte.
enum class ExtractAs { Auto, Data, Texture, Payload };

bool WriteOutput(const std::string& output, const std::vector<uint8_t>& bytes, std::string& error) {
    if (output == "-") {
        // The empty case is tested first because data() of an empty vector may be null, and there
        // is nothing to write anyway.
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            error = "cannot write to the standard output";
            return false;
        }
        return std::fflush(stdout) == 0;
    }
    return WriteFileAtomically(output, bytes.data(), bytes.size(), error);
}

// Finds the chunk, inflates it, settles how to read it and collects the whole output in memory
// before writing. A chunk that fails to parse or decode therefore leaves an existing output file
// as it was.
int Extract(const std::string& path, const std::string& name, std::string output, ExtractAs as) {
    if (output.empty()) {
        // A name from the pack is only used as a file name when it cannot leave the directory.
        if (name.find('/') != std::string::npos || name == "." || name == "..")
            return UsageError("chunk name \"" + name + "\" is not a file name; give an OUTPUT");
        output = name;
    }
    OpenPack p;
    std::string error;
    if (!Open(path, p, error)) return Fail(error);
    const int64_t i = pack::FindChunk(p.chunks, p.count, name.c_str());
    // FindChunk gives a negative index for a missing name, which is why i is signed; it must be
    // tested before it indexes the directory.
    if (i < 0) return Fail(path + " has no chunk named \"" + name + "\"");
    const TChunkHead& e = p.chunks[i];
    pack::HeapBytes payload;
    if (!pack::LoadPayload(p.source, e, payload, &error))
        return Fail("chunk \"" + name + "\": " + error);
    // Borrowed from payload, as are the data pointers that the parse functions set below, so
    // payload has to live until the bytes are copied into out or image.
    const uint8_t* bytes = payload.get();
    const size_t size = e.UnpackedSize;

    if (as == ExtractAs::Auto) {
        const uint8_t kind = size > 0 ? bytes[0] : 0xFF;
        if (kind == pack::kKindData)
            as = ExtractAs::Data;
        else if (kind == pack::kKindTexture)
            as = ExtractAs::Texture;
        else
            return Fail("chunk \"" + name +
                        "\" has an unknown kind; use --data, --texture or --payload");
    }

    std::vector<uint8_t> out;
    if (as == ExtractAs::Payload) {
        // Here the kind byte and the header fields are kept, while the data branch below writes
        // only the content after them.
        out.assign(bytes, bytes + size);
    } else if (as == ExtractAs::Data) {
        pack::DataChunk d;
        if (!pack::ParseDataChunk(bytes, size, d))
            return Fail("chunk \"" + name + "\" is not a valid data chunk");
        out.assign(d.data, d.data + d.size);
    } else {
        pack::TextureChunk t;
        if (!pack::ParseTextureChunk(bytes, size, t))
            return Fail("chunk \"" + name + "\" is not a valid texture chunk");
        // The side fields of a TGA header have 16 bits, and EncodeTGA keeps just the low two
        // bytes: a width of 70000 would be written as 4464.
        if (t.width > 65535 || t.height > 65535 || t.width == 0 || t.height == 0)
            return Fail("chunk \"" + name + "\" cannot be written as a TGA image");
        Image image;
        image.width = t.width;
        image.height = t.height;
        if (t.compression == tcqNone) {
            image.bitsPerPixel = t.bitsPerPixel == 24 ? 24 : 32;
            // The pixels are already in the layout of Image, so they are copied unchanged. A 2 by
            // 2 texture of 24 bits takes 2 * 2 * 3 = 12 bytes. The cast to size_t makes the
            // product wider than the 32-bit sides.
            image.pixels.assign(t.data,
                                t.data + size_t(t.width) * t.height * (image.bitsPerPixel / 8));
        } else {
            pack::HeapBytes rgba;
            size_t rgbaSize = 0;
            if (!pack::DecodeToRGBA(t, rgba, rgbaSize))
                return Fail("chunk \"" + name + "\" could not be decoded");
            image.bitsPerPixel = 32;
            image.pixels.assign(rgba.get(), rgba.get() + rgbaSize);
        }
        out = EncodeTGA(image);
    }
    if (!WriteOutput(output, out, error)) return Fail(error);
    return 0;
}

// ---- Writing packs ---------------------------------------------------------------------------

// Takes the value of option `arg` (`--opt VALUE` or `--opt=VALUE`); false when it is missing.
bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& arg,
                 std::string& value) {
    // With "--level=9" the value is "9" and i stays put. With "-z 9" the value is the next
    // argument, and i moves onto it so that the loop in Create does not take it for an entry. That
    // argument is accepted whatever it looks like: "-n -x" gives the name "-x".
    const size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
        value = arg.substr(eq + 1);
        return true;
    }
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
}

// Matches the exact short or long name, or the long name followed by "=". So "--name=wall" matches
// "--name", but "--names" and "-nwall" do not and end up as unknown options.
bool IsOption(const std::string& arg, const char* shortName, const char* longName) {
    if (arg == shortName || arg == longName) return true;
    const std::string prefix = std::string(longName) + "=";
    return arg.rfind(prefix, 0) == 0;
}

// Walks the arguments once, keeping the current format and level for all later entries and a name
// for the next entry only. Input files are read as their entries are met, so a missing file is
// reported before a mistake further along the line.
int Create(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError("create needs a PACK file name");
    const std::string target = args[0];
    std::vector<ChunkSpec> chunks;
    std::set<std::string> names;
    std::string pendingName;
    TextureFormat format = TextureFormat::Raw;
    int level = 9;
    std::string error;

    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        const bool isData = IsOption(arg, "-d", "--data");
        const bool isTexture = IsOption(arg, "-t", "--texture");
        if (IsOption(arg, "-n", "--name")) {
            if (!OptionValue(args, i, arg, value)) return UsageError(arg + " needs a NAME");
            pendingName = value;
        } else if (IsOption(arg, "-f", "--format")) {
            if (!OptionValue(args, i, arg, value)) return UsageError(arg + " needs a FORMAT");
            // The parser leaves format alone when it fails, and the command ends there.
            if (!ParseTextureFormat(value, format))
                return UsageError("unknown texture format \"" + value +
                                  "\" (raw, rgb, rgba, dxt1, dxt1a, dxt3, dxt5)");
        } else if (IsOption(arg, "-z", "--level")) {
            if (!OptionValue(args, i, arg, value)) return UsageError(arg + " needs a level");
            // Requiring one character comes first, so value[0] is not read from an empty value;
            // "10" is refused by its length and "x" by the range.
            if (value.size() != 1 || value[0] < '0' || value[0] > '9')
                return UsageError("zlib level \"" + value + "\" is not 0 to 9");
            level = value[0] - '0';
        } else if (isData || isTexture) {
            if (!OptionValue(args, i, arg, value)) return UsageError(arg + " needs a FILE");
            ChunkSpec chunk;
            const bool named = !pendingName.empty();
            // Without --name the directory part is dropped: "art/wall.png" is stored as
            // "wall.png".
            chunk.name = named ? pendingName : std::filesystem::path(value).filename().string();
            // Cleared once used, so that the following entry falls back to its own file name and
            // not to a duplicate.
            pendingName.clear();
            // The level is copied per chunk: "-z 0 -d a -z 9 -d b" stores a at level 0 and b at
            // level 9.
            chunk.level = level;
            // A name taken from the file can be replaced with --name; one given with it cannot.
            if (!CheckChunkName(chunk.name, error))
                return UsageError(named ? error : error + " (use --name)");
            // insert gives false when the name is already in the set. The check belongs here
            // because BuildPack accepts duplicates.
            if (!names.insert(chunk.name).second)
                return UsageError("chunk name \"" + chunk.name +
                                  "\" is used twice (the engine would only find the last)");
            if (isData) {
                std::vector<uint8_t> bytes;
                if (!ReadWholeFile(value, bytes, error, pack::kMaxUnpackedSize)) return Fail(error);
                // The limit applies to the payload with its header, so a file of exactly
                // kMaxUnpackedSize bytes passes the read above and is refused here.
                if (bytes.size() + pack::kDataHeaderBytes > pack::kMaxUnpackedSize)
                    return Fail(value + " is larger than a chunk may be (1 GiB)");
                chunk.payload = DataPayload(bytes.data(), bytes.size());
            } else {
                Image image;
                if (!LoadImageFile(value, image, error)) return Fail(error);
                if (!TexturePayload(image, format, chunk.payload, error))
                    return Fail(value + ": " + error);
            }
            chunks.push_back(std::move(chunk));
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError("unknown option \"" + arg + "\"");
        } else {
            return UsageError("\"" + arg +
                              "\" is not an entry; use --data FILE or --texture "
                              "IMAGE");
        }
    }
    // A name still pending after the loop had no entry to go to, as in "create p -d a -n b".
    if (!pendingName.empty())
        return UsageError("--name \"" + pendingName + "\" is not followed by an entry");
    if (chunks.empty()) return UsageError("create needs at least one --data or --texture entry");

    std::vector<uint8_t> bytes;
    // The target is first touched after all entries have been read and packed, so an error up to
    // here leaves an existing pack in place.
    if (!BuildPack(chunks, bytes, error)) return Fail(error);
    if (!WriteFileAtomically(target, bytes.data(), bytes.size(), error)) return Fail(error);
    return 0;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError("no command given");
    const std::string& command = args[0];
    // "--help" wins wherever it stands, even after a command, while "-h" and "help" count only as
    // the first argument.
    if (command == "-h" || command == "help" ||
        std::find(args.begin(), args.end(), "--help") != args.end()) {
        std::fputs(kUsage, stdout);
        std::printf("  %s\n", ImageLibraries());
        return 0;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "create") return Create(rest);
    if (command == "list") {
        if (rest.size() != 1) return UsageError("list needs exactly one PACK");
        return List(rest[0]);
    }
    if (command == "extract") {
        std::vector<std::string> positional;
        ExtractAs as = ExtractAs::Auto;
        // The kind options may stand before, between or after the names; if several are given, the
        // last one holds.
        for (const std::string& a : rest) {
            if (a == "--data")
                as = ExtractAs::Data;
            else if (a == "--texture")
                as = ExtractAs::Texture;
            else if (a == "--payload")
                as = ExtractAs::Payload;
            else if (a.size() > 1 && a[0] == '-')
                return UsageError("unknown option \"" + a + "\"");
            else
                positional.push_back(a);
        }
        if (positional.size() < 2 || positional.size() > 3)
            return UsageError("extract needs PACK NAME [OUTPUT]");
        // An empty output tells Extract to use the chunk name as the file name.
        return Extract(positional[0], positional[1], positional.size() == 3 ? positional[2] : "",
                       as);
    }
    return UsageError("unknown command \"" + command + "\"");
}

} // namespace

int main(int argc, char** argv) {
    // Exceptions from the standard library, such as a failed allocation for a large chunk, end as
    // a message and status 1 instead of terminating the program.
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
