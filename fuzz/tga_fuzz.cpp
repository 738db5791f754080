// libFuzzer target: the engine's TGA reader on arbitrary bytes. A decoded image must own
// exactly width x height pixels (its last byte is read, so an undersized buffer trips ASan).
#include "engine/resources/image_readers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krel::images::DecodedImage image;
    if (krel::images::DecodeTGA(data, size, image)) {
        const size_t bytes = size_t(image.width) * image.height * (image.bitsPerPixel / 8);
        volatile uint8_t last = image.pixels[bytes - 1];
        (void)last;
    }
    return 0;
}
