// The pack file format: directory, chunk lookup, inflating and checking payloads, and CPU
// decoding of S3TC texture chunks. GL-free and file-system-free: everything reads through a
// bounded Source. Nothing in a pack is trusted: every count, offset and size is checked against
// the source and the payload before it is used.
#include "engine/resources/packs.h"

#include "engine/resources/dxt.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <limits>
#include <utility>

namespace krel::pack {
namespace {

// Assembles the little-endian value byte by byte, so fields at odd offsets, such as the size at
// payload + 1, need no alignment and the host's byte order does not matter.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Does no bounds check itself: Source::Read has already confined offset and count to the source,
// and skips the call when count is zero.
size_t ReadMemory(const void* context, uint64_t offset, void* buffer, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(context);
    std::memcpy(buffer, bytes + offset, count);
    return count;
}

// Refuses with `reason` (into `why` when given).
bool Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

std::string Number(uint64_t n) {
    return std::to_string(n);
}

// Meant for compressed formats only. tcqNone would get the DXT3/5 block size, so ParseTextureChunk
// tests for it first.
size_t BlockBytes(TTextureCompressionQuality compression) {
    return compression == tcqRGB_DXT1 || compression == tcqRGBA_DXT1 ? dxt::kDXT1BlockBytes
                                                                     : dxt::kDXT35BlockBytes;
}

} // namespace

// The limit test matters where size_t is narrower than 64 bits: without it the cast would wrap and
// yield a block smaller than asked for.
uint8_t* AllocateBlock(uint64_t bytes) {
    if (bytes > std::numeric_limits<size_t>::max()) return nullptr;
    return static_cast<uint8_t*>(std::malloc(bytes ? size_t(bytes) : 1));
}

bool Source::Read(uint64_t offset, void* buffer, size_t count) const {
    // Subtracting after the offset test avoids the overflow that offset + count could have. With
    // size 100 and offset 90, a count of 10 passes and 11 fails.
    if (offset > size || count > size - offset) return false;
    return count == 0 || readAt(context, offset, buffer, count) == count;
}

Source MemorySource(const uint8_t* data, size_t size) {
    Source s;
    // Null data becomes an empty source, so a read of one byte or more fails before it reaches the
    // pointer.
    s.size = data ? size : 0;
    s.readAt = ReadMemory;
    s.context = data;
    return s;
}

bool ReadDirectory(const Source& source, uint32_t& count, TChunkHead*& chunks, std::string* why) {
    uint8_t header[kHeaderBytes] = {};
    // Reads at most what the source holds. The rest of the header stays zero, so a short file
    // fails the signature test below instead of counting as a read error.
    if (!source.Read(0, header, size_t(std::min<uint64_t>(source.size, sizeof header))))
        return Refuse(why, "cannot be read (read error in the header)");
    // Tested before the length, so that a short foreign file is reported as no pack, while one of
    // 16 to 19 bytes with the right signature is reported as cut off.
    if (std::memcmp(header, kSignature, sizeof kSignature) != 0)
        return Refuse(why, "not a pack file (no \"KestrelPakage_v1\" signature)");
    if (source.size < sizeof header)
        return Refuse(why, "damaged (the file ends inside the pack header)");
    const uint32_t n = U32(header + 16);
    // The whole directory must be in the file, and its count is capped.
    if (n > kMaxChunkCount)
        return Refuse(why, "damaged (" + Number(n) + " directory entries; a pack may have " +
                               Number(kMaxChunkCount) + ")");
    // The size test above keeps this subtraction from wrapping. Three entries need 96 bytes after
    // the 20-byte header, so such a file must have at least 116.
    if (uint64_t(n) * kEntryBytes > source.size - kHeaderBytes)
        return Refuse(why, "damaged (the directory of " + Number(n) +
                               " entries runs past the end of the file)");

    TChunkHead* entries = nullptr;
    if (n > 0) {
        entries = static_cast<TChunkHead*>(std::calloc(n, sizeof(TChunkHead)));
        if (!entries) return Refuse(why, "out of memory");
        // The entries are read a batch at a time into the records: no second directory-sized
        // buffer.
        constexpr uint32_t kBatch = 128;
        uint8_t raw[kBatch * kEntryBytes];
        for (uint32_t first = 0; first < n; first += kBatch) {
            // The last batch may be short: 300 entries are read as 128, 128 and 44.
            const uint32_t batch = std::min(kBatch, n - first);
            if (!source.Read(kHeaderBytes + uint64_t(first) * kEntryBytes, raw,
                             size_t(batch) * kEntryBytes)) {
                std::free(entries);
                return Refuse(why, "cannot be read (read error in the directory)");
            }
            for (uint32_t i = 0; i < batch; ++i) {
                const uint8_t* p = raw + size_t(i) * kEntryBytes;
                TChunkHead& e = entries[first + i];
                std::memcpy(e.Name, p, kNameBytes);
                // The name fills bytes 0 to 18 of an entry and may use all of them, so it need not
                // end in a zero. Code that reads it must stop at kNameBytes.
                e.Quality = p[19];
                e.Offset = U32(p + 20);
                e.PackedSize = U32(p + 24);
                e.UnpackedSize = U32(p + 28);
            }
        }
    }
    // The outputs are set only once every entry has been read. On failure the caller's variables
    // are unchanged and there is nothing for it to free.
    count = n;
    chunks = entries;
    return true;
}

bool NameMatches(const TChunkHead& entry, const char* name) {
    size_t len = 0;
    while (len < kNameBytes && entry.Name[len] != 0)
        ++len;
    while (len > 0 && static_cast<unsigned char>(entry.Name[len - 1]) <= 32)
        --len;
    // Comparing lengths first keeps memcmp inside both strings and rejects names longer than 19
    // characters. A stored "ab" followed by spaces matches "ab" but not "ab ".
    return std::strlen(name) == len && std::memcmp(entry.Name, name, len) == 0;
}

int64_t FindChunk(const TChunkHead* chunks, uint32_t count, const char* name) {
    if (!chunks || !name) return -1;
    int64_t found = -1;
    // Runs through the whole directory without stopping at a match, so that among duplicate names
    // the last one wins.
    for (uint32_t i = 0; i < count; ++i)
        if (NameMatches(chunks[i], name)) found = i;
    return found;
}

std::string ChunkNotFound(const TChunkHead* chunks, uint32_t count, const char* name) {
    if (chunks && name) {
        const size_t length = std::strlen(name);
        // Goes backwards, so the entry named is the last candidate, in line with FindChunk's
        // choice. Called after FindChunk has failed, a match that ignores case can differ only in
        // case.
        for (uint32_t i = count; i-- > 0;) {
            const TChunkHead& e = chunks[i];
            size_t stored = strnlen(e.Name, kNameBytes);
            while (stored > 0 && static_cast<unsigned char>(e.Name[stored - 1]) <= 32)
                --stored;
            if (stored == length && strncasecmp(e.Name, name, length) == 0)
                return "not found (the pack has \"" + std::string(e.Name, stored) +
                       "\", which differs in case)";
        }
    }
    return "not found";
}

bool LoadPayload(const Source& source, const TChunkHead& entry, HeapBytes& payload,
                 std::string* why) {
    const uint64_t packed = entry.PackedSize;
    const uint64_t unpacked = entry.UnpackedSize;
    // The offset is tested before it is subtracted, so the difference cannot wrap. An empty stream
    // is refused too.
    if (packed == 0 || entry.Offset > source.size || packed > source.size - entry.Offset)
        return Refuse(why, "damaged (its " + Number(packed) + " bytes at offset " +
                               Number(entry.Offset) + " are not all in the file)");
    if (unpacked > kMaxUnpackedSize)
        return Refuse(why, "over the memory budget (it inflates to " + Number(unpacked) +
                               " bytes; a chunk may inflate to " + Number(kMaxUnpackedSize >> 20) +
                               " MiB)");
    // Refuses an implausible size before anything is allocated. Ten packed bytes may declare at
    // most 10 * 1032 + 64 = 10384 unpacked ones. The product cannot overflow, as packed comes from
    // a 32-bit field.
    if (unpacked > packed * kMaxInflateRatio + 64)
        return Refuse(why, "damaged (" + Number(packed) + " bytes cannot inflate to " +
                               Number(unpacked) + ")");

    HeapBytes stream(AllocateBlock(packed));
    if (!stream) return Refuse(why, "out of memory");
    if (!source.Read(entry.Offset, stream.get(), size_t(packed)))
        return Refuse(why, "cannot be read (read error)");
    HeapBytes out(AllocateBlock(unpacked));
    if (!out) return Refuse(why, "out of memory");
    // Goes in as the capacity of out and comes back as the number of bytes written, which is
    // compared with the directory's size below.
    uLongf outLength = uLongf(unpacked);
    const int rc = uncompress(out.get(), &outLength, stream.get(), uLong(packed));
    // A stream that inflates to fewer bytes than the directory says is as damaged as one that
    // does not inflate: the payload's own fields could not be trusted against its size.
    if (rc == Z_MEM_ERROR) return Refuse(why, "out of memory");
    if (rc == Z_BUF_ERROR)
        return Refuse(why, "damaged (it inflates to more than the " + Number(unpacked) +
                               " bytes the directory says)");
    if (rc != Z_OK)
        return Refuse(why, std::string("damaged (its zlib stream does not inflate: ") + zError(rc) +
                               ")");
    if (outLength != unpacked)
        return Refuse(why, "damaged (it inflates to " + Number(outLength) +
                               " bytes, the directory says " + Number(unpacked) + ")");
    // The payload changes hands only after every check, so a failed load leaves the caller's block
    // as it was.
    payload = std::move(out);
    return true;
}

bool ParseDataChunk(const uint8_t* payload, size_t payloadSize, DataChunk& out, std::string* why) {
    if (!payload || payloadSize < kDataHeaderBytes)
        return Refuse(why, "damaged (shorter than a data chunk's header)");
    const uint32_t size = U32(payload + 1);
    // The header test above keeps the subtraction from wrapping. Bytes left over after the data
    // are accepted.
    if (size > payloadSize - kDataHeaderBytes)
        return Refuse(why, "damaged (its size " + Number(size) + " runs past the " +
                               Number(payloadSize - kDataHeaderBytes) + " bytes it holds)");
    // Points into the payload without copying, so the payload must outlive `out`.
    out.data = payload + kDataHeaderBytes;
    out.size = size;
    return true;
}

bool ParseTextureChunk(const uint8_t* payload, size_t payloadSize, TextureChunk& out,
                       std::string* why) {
    if (!payload || payloadSize < kTextureHeaderBytes)
        return Refuse(why, "damaged (shorter than a texture chunk's header)");
    // Filled locally and copied to `out` only when every check has passed. Its data pointer
    // borrows from the payload, which must stay allocated while the chunk is in use.
    TextureChunk c;
    c.compression = payload[1];
    c.bitsPerPixel = payload[2];
    c.width = U32(payload + 3);
    c.height = U32(payload + 7);
    c.dataSize = U32(payload + 11);
    c.data = payload + kTextureHeaderBytes;
    if (c.dataSize > payloadSize - kTextureHeaderBytes)
        return Refuse(why, "damaged (its pixel data size " + Number(c.dataSize) +
                               " runs past the " + Number(payloadSize - kTextureHeaderBytes) +
                               " bytes it holds)");
    // Must come before the size computation, which would otherwise treat an unknown format as one
    // with DXT3/5 blocks.
    if (c.compression > tcqRGBA_DXT5)
        return Refuse(why, "unsupported format (compression " + Number(c.compression) + ")");
    if (c.width > kMaxTextureSide || c.height > kMaxTextureSide)
        return Refuse(why, "unsupported size (" + Number(c.width) + " x " + Number(c.height) +
                               "; a side may be " + Number(kMaxTextureSide) + ")");
    // For raw pixels, 24 bits count as 3 bytes and any other depth as 4: a 2 x 2 image needs 12 or
    // 16 bytes. The cap on the sides keeps the product at or below 1 GiB.
    const uint64_t needed = c.compression == tcqNone
                                ? uint64_t(c.width) * c.height * (c.bitsPerPixel == 24 ? 3 : 4)
                                : dxt::BlockDataSize(c.width, c.height, BlockBytes(c.compression));
    if (needed > c.dataSize)
        return Refuse(why, "damaged (" + Number(c.width) + " x " + Number(c.height) +
                               " pixels need " + Number(needed) + " bytes, it holds " +
                               Number(c.dataSize) + ")");
    out = c;
    return true;
}

bool DecodeToRGBA(const TextureChunk& chunk, HeapBytes& rgba, size_t& rgbaSize) {
    if (chunk.compression == tcqNone || chunk.compression > tcqRGBA_DXT5) return false;
    // Repeats the parser's limit for chunks built elsewhere: it keeps the casts to int32_t below
    // in range and the output at or below 1 GiB.
    if (chunk.width > kMaxTextureSide || chunk.height > kMaxTextureSide) return false;
    const uint64_t pixels = uint64_t(chunk.width) * chunk.height;
    HeapBytes out(AllocateBlock(pixels * 4));
    if (!out) return false;
    const auto w = int32_t(chunk.width);
    const auto h = int32_t(chunk.height);
    const size_t size = size_t(pixels * 4);
    bool ok = false;
    switch (chunk.compression) {
    case tcqRGB_DXT1:
    case tcqRGBA_DXT1:
        ok = dxt::DecodeDXT1(chunk.data, chunk.dataSize, out.get(), size, w, h);
        break;
    case tcqRGBA_DXT3:
        ok = dxt::DecodeDXT3(chunk.data, chunk.dataSize, out.get(), size, w, h);
        break;
    // Only DXT5 gets here, since raw and unknown formats were turned away at the top.
    default:
        ok = dxt::DecodeDXT5(chunk.data, chunk.dataSize, out.get(), size, w, h);
        break;
    }
    if (!ok) return false;
    // The decoders write blue, green, red, alpha.
    for (size_t i = 0; i < size; i += 4)
        std::swap(out[i], out[i + 2]);
    rgba = std::move(out);
    rgbaSize = size;
    return true;
}

} // namespace krel::pack
