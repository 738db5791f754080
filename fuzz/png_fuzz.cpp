// libFuzzer target: krelpak's PNG reader (libpng underneath) on arbitrary bytes. A decoded image
// must hold exactly width x height pixels of its depth (its last byte is read, so an undersized
// buffer trips ASan), and stay within the size limits.
#include "engine/resources/image_readers.h"
#include "engine/resources/packs.h"
#include "tools/krelpak/png_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krelpak::Image image;
    std::string error;
    if (krelpak::DecodePNG(data, size, image, error)) {
        const size_t bytes = size_t(image.width) * image.height * (image.bitsPerPixel / 8);
        if (image.pixels.size() != bytes || image.width > krel::pack::kMaxTextureSide ||
            image.height > krel::pack::kMaxTextureSide || bytes > krel::images::kMaxImageBytes)
            std::abort();
        volatile uint8_t last = image.pixels[bytes - 1];
        (void)last;
    }
    return 0;
}
