// Pixel-store alignment for tightly packed rows.
#include "engine/resources/pixel_store.h"

namespace krel::images {

// Saves both alignments before changing them; at 1, rows carry no padding.
TightPixelStore::TightPixelStore() {
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// Restores the saved values, so the same context must still be current.
TightPixelStore::~TightPixelStore() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
}

} // namespace krel::images
