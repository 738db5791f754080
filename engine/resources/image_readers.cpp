// BMP and TGA readers over a byte buffer. Every read is checked against the buffer's size, and
// the decoded size is checked before anything is allocated.
#include "engine/resources/image_readers.h"

#include <algorithm>
#include <cstring>

namespace krel::images {
namespace {

uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A zero-filled buffer of `bytes` (at most kMaxImageBytes), nil when it cannot be had.
PixelBuffer Allocate(uint64_t bytes) {
    if (bytes == 0 || bytes > kMaxImageBytes) return nullptr;
    return PixelBuffer(static_cast<uint8_t*>(std::calloc(size_t(bytes), 1)));
}

// Blue-green-red(-alpha) to red-green-blue(-alpha) for `count` pixels.
void SwapRedBlue(uint8_t* p, uint64_t count, unsigned bytesPerPixel) {
    for (uint64_t i = 0; i < count; ++i, p += bytesPerPixel)
        std::swap(p[0], p[2]);
}

} // namespace

bool DecodeBMP(const uint8_t* data, size_t size, DecodedImage& out) {
    constexpr size_t kHeaders = 14 + 40; // file header + information header
    out = DecodedImage{};
    if (!data || size < kHeaders) return false;
    if (data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t pixelOffset = U32(data + 10);
    const uint8_t* info = data + 14;
    const int32_t width = int32_t(U32(info + 4));
    const int32_t height = int32_t(U32(info + 8));
    const uint16_t bits = U16(info + 14);
    const uint32_t compression = U32(info + 16);
    if ((bits != 24 && bits != 32) || compression != 0) return false;
    // Rows are stored bottom to top; a negative height marks top-to-bottom storage.
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    const bool topDown = height < 0;
    const uint64_t w = uint64_t(width);
    const uint64_t h = topDown ? uint64_t(-int64_t(height)) : uint64_t(height);
    const unsigned bpp = bits / 8;
    const uint64_t rowBytes = w * bpp;
    const uint64_t stride = (rowBytes + 3) & ~uint64_t(3); // stored rows pad to 4 bytes
    if (rowBytes * h > kMaxImageBytes) return false;
    if (pixelOffset >= size) return false;

    PixelBuffer pixels = Allocate(rowBytes * h);
    if (!pixels) return false;
    uint64_t rowsRead = 0;
    for (uint64_t row = 0; row < h; ++row) {
        const uint64_t at = pixelOffset + row * stride;
        if (at >= size) break;
        const uint64_t take = std::min<uint64_t>(rowBytes, size - at);
        const uint64_t target = topDown ? h - 1 - row : row;
        std::memcpy(pixels.get() + target * rowBytes, data + at, size_t(take));
        ++rowsRead;
        if (take < rowBytes) break; // the file ends inside this row
    }
    // Rows never read are zero; only the rows read need their channels swapped.
    uint8_t* first = pixels.get() + (topDown ? (h - rowsRead) * rowBytes : 0);
    SwapRedBlue(first, rowsRead * w, bpp);

    out.pixels = std::move(pixels);
    out.width = uint32_t(w);
    out.height = uint32_t(h);
    out.bitsPerPixel = uint8_t(bits);
    return true;
}

bool DecodeTGA(const uint8_t* data, size_t size, DecodedImage& out) {
    constexpr size_t kHeader = 18;
    out = DecodedImage{};
    if (!data || size < kHeader) return false;
    const uint8_t idLength = data[0];
    const uint8_t colourMapType = data[1];
    const uint8_t imageType = data[2];
    const uint16_t width = U16(data + 12);
    const uint16_t height = U16(data + 14);
    const uint8_t depth = data[16];
    const uint8_t descriptor = data[17];
    if (colourMapType != 0 || (depth != 24 && depth != 32)) return false;
    if (descriptor & 0x20) return false; // top-left origin: only bottom-left images are read
    if (imageType != 2 && imageType != 10) return false;
    if (width == 0 || height == 0) return false;
    const size_t start = kHeader + idLength;
    if (start >= size) return false;

    const unsigned bpp = depth / 8;
    const uint64_t total = uint64_t(width) * height * bpp;
    PixelBuffer pixels = Allocate(total);
    if (!pixels) return false;
    uint8_t* dst = pixels.get();
    uint64_t written = 0;
    size_t pos = start;
    if (imageType == 2) {
        written = std::min<uint64_t>(total, size - pos);
        std::memcpy(dst, data + pos, size_t(written));
    } else {
        // Run-length packets; they may run across rows, and one that runs past the end of the
        // image is cut there.
        while (written < total && pos < size) {
            const uint8_t head = data[pos++];
            const uint64_t count = (head & 127u) + 1;
            if (head & 128u) {
                if (size - pos < bpp) break; // the file ends inside the packet's pixel
                const uint8_t* pixel = data + pos;
                pos += bpp;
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
    SwapRedBlue(dst, (written + bpp - 1) / bpp, bpp);

    out.pixels = std::move(pixels);
    out.width = width;
    out.height = height;
    out.bitsPerPixel = depth;
    return true;
}

} // namespace krel::images
