// BMP and TGA readers over a byte buffer. Every read is checked against the buffer's size, and
// the decoded size is checked before anything is allocated.
#include "engine/resources/image_readers.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace krel::images {
namespace {

// Assembles a little-endian value byte by byte, so neither the host's byte order nor the alignment
// of p matters. The caller must already know that two bytes are there.
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t U32(const uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A zero-filled buffer of `bytes` (at most kMaxImageBytes), nil when it cannot be had.
PixelBuffer Allocate(uint64_t bytes) {
    if (bytes == 0 || bytes > kMaxImageBytes) return nullptr;
    // The memory must come from calloc: the decoders leave pixels that the file does not supply at
    // zero, and ReleaseImage later gives the released pointer to std::free.
    return PixelBuffer(static_cast<uint8_t*>(std::calloc(size_t(bytes), 1)));
}

// Refuses with `reason` (into `why` when given).
bool Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

std::string UnsupportedDepth(unsigned bits) {
    return "unsupported bits per pixel (" + std::to_string(bits) + "; 24 and 32 are read)";
}

// Blue-green-red(-alpha) to red-green-blue(-alpha) for `count` pixels.
void SwapRedBlue(uint8_t* p, uint64_t count, unsigned bytesPerPixel) {
    for (uint64_t i = 0; i < count; ++i, p += bytesPerPixel)
        std::swap(p[0], p[2]);
}

} // namespace

std::string OverImageBudget(uint64_t width, uint64_t height) {
    return "over the memory budget (" + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; an image may decode to " + std::to_string(kMaxImageBytes >> 20) + " MiB)";
}

// Needs only the header bytes, so ReadWithEngine can judge a file before reading the rest. `out`
// is written only once every check has passed, and the pixel offset is not compared with `size`
// here, since `size` may cover the headers alone; DecodeBMP does that.
bool ReadBMPHeader(const uint8_t* data, size_t size, ImageHeader& out, std::string* why) {
    if (!data || size < 2 || data[0] != 'B' || data[1] != 'M')
        return Refuse(why, "unsupported format (not a BMP file: no \"BM\" signature)");
    if (size < kBMPHeaderBytes) // file header + information header
        return Refuse(why, "damaged (shorter than the BMP headers)");
    const uint32_t pixelOffset = U32(data + 10);
    const uint8_t* info = data + 14;
    const int32_t width = int32_t(U32(info + 4));
    const int32_t height = int32_t(U32(info + 8));
    const uint16_t bits = U16(info + 14);
    const uint32_t compression = U32(info + 16);
    if (bits != 24 && bits != 32) return Refuse(why, UnsupportedDepth(bits));
    if (compression != 0)
        return Refuse(why, "unsupported format (compressed BMP, compression " +
                               std::to_string(compression) + ")");
    // Rows are stored bottom to top; a negative height marks top-to-bottom storage.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return Refuse(why, "damaged (width " + std::to_string(width) + ", height " +
                               std::to_string(height) + ")");
    const uint64_t w = uint64_t(width);
    // Negated in 64 bits, after INT32_MIN has been refused, so the row count also fits a positive
    // int32_t.
    const uint64_t h = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    const uint64_t rowBytes = w * (bits / 8);
    // The product cannot wrap: a row is under 2^33 bytes and there are fewer than 2^31 rows.
    if (rowBytes * h > kMaxImageBytes) return Refuse(why, OverImageBudget(w, h));
    // A 24-bit row of 5 pixels has 15 bytes and is stored in 16; 32-bit rows need no padding.
    const uint64_t stride = (rowBytes + 3) & ~uint64_t(3); // stored rows pad to 4 bytes
    out.width = uint32_t(w);
    out.height = uint32_t(h);
    out.bitsPerPixel = uint8_t(bits);
    // The last row counts without its padding, so a file that omits it is still complete. For 5 x
    // 2 pixels of 24 bits at offset 54 this gives 54 + 16 + 15 = 85. ReadWithEngine reads no
    // further than this, whatever follows in the file.
    out.fileBytes = pixelOffset + (h - 1) * stride + rowBytes;
    return true;
}

// Like ReadBMPHeader, works from the header bytes alone and fills `out` only on success.
bool ReadTGAHeader(const uint8_t* data, size_t size, ImageHeader& out, std::string* why) {
    if (!data || size < kTGAHeaderBytes)
        return Refuse(why, "damaged (shorter than the TGA header)");
    const uint8_t idLength = data[0];
    const uint8_t colourMapType = data[1];
    const uint8_t imageType = data[2];
    const uint16_t width = U16(data + 12);
    const uint16_t height = U16(data + 14);
    const uint8_t depth = data[16];
    const uint8_t descriptor = data[17];
    if (colourMapType != 0) return Refuse(why, "unsupported format (colour-mapped TGA)");
    if (depth != 24 && depth != 32) return Refuse(why, UnsupportedDepth(depth));
    // Top-left origin: only bottom-left images are read.
    if (descriptor & 0x20) return Refuse(why, "unsupported format (TGA stored top row first)");
    if (imageType != 2 && imageType != 10)
        return Refuse(why, "unsupported format (TGA image type " + std::to_string(imageType) +
                               "; true-colour types 2 and 10 are read)");
    if (width == 0 || height == 0)
        return Refuse(why, "damaged (width " + std::to_string(width) + ", height " +
                               std::to_string(height) + ")");
    // Also the most head bytes that run-length data can need: a 2 x 2 image of type 10 at 24 bits
    // is allowed 12 + 4 bytes after the header and image ID.
    const uint64_t pixels = uint64_t(width) * height;
    const uint64_t bytes = pixels * (depth / 8);
    if (bytes > kMaxImageBytes) return Refuse(why, OverImageBudget(width, height));
    out.width = width;
    out.height = height;
    out.bitsPerPixel = depth;
    // Run-length data is longest when every pixel is a packet of its own (a head byte each).
    out.fileBytes = kTGAHeaderBytes + idLength + bytes + (imageType == 10 ? pixels : 0);
    return true;
}

// Looser than the two header readers: depth, compression and image type are ignored, because
// ReadWithDevIL needs the sides of files that only DevIL can decode. On false, width and height
// are left untouched.
bool DeclaredSides(const uint8_t* data, size_t size, bool tga, uint32_t& width, uint32_t& height) {
    // The height field ends at byte 26. The signature is tested before `tga`, so BMP data under a
    // .tga name is still measured as a BMP.
    if (data && size >= 26 && data[0] == 'B' && data[1] == 'M') {
        const uint32_t infoSize = U32(data + 14);
        if (infoSize == 12) { // the old core header: 16-bit sides
            width = U16(data + 18);
            height = U16(data + 20);
        } else {
            const int32_t w = int32_t(U32(data + 18));
            const int32_t h = int32_t(U32(data + 22));
            // Widening first lets even INT32_MIN become 2147483648, which fits uint32_t.
            width = uint32_t(w < 0 ? -int64_t(w) : int64_t(w));
            height = uint32_t(h < 0 ? -int64_t(h) : int64_t(h));
        }
        return true;
    }
    // This header is recognised by no signature here, so the caller's word, taken from the file
    // name, decides.
    if (tga && data && size >= kTGAHeaderBytes) {
        width = U16(data + 12);
        height = U16(data + 14);
        return true;
    }
    return false;
}

// A file that ends early still decodes: the rows it lacks stay zero and the result is true. `out`
// is emptied first, so a failure leaves no pixels in it.
bool DecodeBMP(const uint8_t* data, size_t size, DecodedImage& out, std::string* why) {
    out = DecodedImage{};
    ImageHeader header;
    if (!ReadBMPHeader(data, size, header, why)) return false;
    const uint32_t pixelOffset = U32(data + 10);
    // Taken from the raw field, since header.height holds only the magnitude.
    const bool topDown = int32_t(U32(data + 22)) < 0;
    const uint64_t w = header.width;
    const uint64_t h = header.height;
    const unsigned bpp = header.bitsPerPixel / 8;
    const uint64_t rowBytes = w * bpp;
    const uint64_t stride = (rowBytes + 3) & ~uint64_t(3);
    if (pixelOffset >= size)
        return Refuse(why, "damaged (pixel data starts past the end of the file)");

    PixelBuffer pixels = Allocate(rowBytes * h);
    if (!pixels) return Refuse(why, "out of memory");
    uint64_t rowsRead = 0;
    for (uint64_t row = 0; row < h; ++row) {
        const uint64_t at = pixelOffset + row * stride;
        // Besides ending a short file, this keeps the subtraction below from wrapping.
        if (at >= size) break;
        const uint64_t take = std::min<uint64_t>(rowBytes, size - at);
        // With 4 rows stored top down, stored row 0 goes to row 3, giving the bottom-to-top order
        // that ImageSource promises.
        const uint64_t target = topDown ? h - 1 - row : row;
        std::memcpy(pixels.get() + target * rowBytes, data + at, size_t(take));
        // Counted before the break, so that a partly read row has its channels swapped too.
        ++rowsRead;
        if (take < rowBytes) break; // the file ends inside this row
    }
    // Rows never read are zero; only the rows read need their channels swapped.
    uint8_t* first = pixels.get() + (topDown ? (h - rowsRead) * rowBytes : 0);
    // Top-down storage fills the buffer from its end: with 3 of 4 rows read, rows 3, 2 and 1 are
    // filled and the swap starts at row 1.
    SwapRedBlue(first, rowsRead * w, bpp);

    out.pixels = std::move(pixels);
    out.width = uint32_t(w);
    out.height = uint32_t(h);
    out.bitsPerPixel = header.bitsPerPixel;
    return true;
}

// Short data is accepted as in DecodeBMP, with the remaining pixels left at zero, provided at
// least one byte follows the image ID.
bool DecodeTGA(const uint8_t* data, size_t size, DecodedImage& out, std::string* why) {
    out = DecodedImage{};
    ImageHeader header;
    if (!ReadTGAHeader(data, size, header, why)) return false;
    const uint8_t imageType = data[2];
    const size_t start = kTGAHeaderBytes + data[0]; // after the image ID
    if (start >= size) return Refuse(why, "damaged (no pixel data after the header)");

    const unsigned bpp = header.bitsPerPixel / 8;
    const uint64_t total = uint64_t(header.width) * header.height * bpp;
    PixelBuffer pixels = Allocate(total);
    if (!pixels) return Refuse(why, "out of memory");
    uint8_t* dst = pixels.get();
    uint64_t written = 0;
    size_t pos = start;
    if (imageType == 2) {
        // These rows have no padding, so a single copy serves the whole image; bytes beyond
        // `total` are ignored.
        written = std::min<uint64_t>(total, size - pos);
        std::memcpy(dst, data + pos, size_t(written));
    } else {
        // Run-length packets; they may run across rows, and one that runs past the end of the
        // image is cut there.
        while (written < total && pos < size) {
            const uint8_t head = data[pos++];
            // The low seven bits hold the count less one: head 0x82 repeats one pixel 3 times,
            // while 0x02 is followed by 3 separate pixels.
            const uint64_t count = (head & 127u) + 1;
            if (head & 128u) {
                if (size - pos < bpp) break; // the file ends inside the packet's pixel
                const uint8_t* pixel = data + pos;
                pos += bpp;
                // `written` is a whole number of pixels whenever a packet starts, because a
                // literal packet cut short ends the loop; the division is therefore exact.
                const uint64_t n = std::min(count, (total - written) / bpp);
                for (uint64_t i = 0; i < n; ++i, written += bpp)
                    std::memcpy(dst + written, pixel, bpp);
            } else {
                const uint64_t bytes = std::min(count * bpp, total - written);
                const uint64_t take = std::min<uint64_t>(bytes, size - pos);
                std::memcpy(dst + written, data + pos, size_t(take));
                written += take;
                pos += size_t(take);
                if (take < bytes) break; // the file ends inside the packet
            }
        }
    }
    // Rounded up to include a pixel cut by the end of the file: 10 bytes at 3 per pixel swap 4
    // pixels. This stays inside the buffer, as `total` is a multiple of bpp.
    SwapRedBlue(dst, (written + bpp - 1) / bpp, bpp);

    out.pixels = std::move(pixels);
    out.width = header.width;
    out.height = header.height;
    out.bitsPerPixel = header.bitsPerPixel;
    return true;
}

} // namespace krel::images
