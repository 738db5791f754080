// Extension detection of the rendering context: the whole-entry list test and swap control.
#include "engine/frame/extensions.h"

#include "engine/platform/platform.h"

#include <cstring>

namespace krel::extensions {

bool ListsExtension(const char* list, const char* name) {
    if (!list || !name || !*name || std::strchr(name, ' ')) return false;
    const size_t len = std::strlen(name);
    const char* start = list;
    // With the list "GL_EXT_ab GL_EXT_a" and the name "GL_EXT_a", the first hit is followed by 'b'
    // and is refused; the search goes on behind it and accepts the second.
    for (;;) {
        const char* hit = std::strstr(start, name);
        if (!hit) return false;
        const char* end = hit + len;
        if ((hit == list || hit[-1] == ' ') && (*end == ' ' || *end == '\0')) return true;
        // Skipping the whole hit loses no entry: an entry starts after a space, and the name has
        // none.
        start = end;
    }
}

// The first extension listed decides: when its entry points are not found the answer is false,
// without trying the ones after it.
bool DetectSwapControl() {
    const char* list = plat::WindowSystemExtensions();
    if (ListsExtension(list, "GLX_EXT_swap_control"))
        return plat::GetGLProcAddress("glXSwapIntervalEXT") != nullptr;
    if (ListsExtension(list, "GLX_MESA_swap_control"))
        return plat::GetGLProcAddress("glXSwapIntervalMESA") != nullptr &&
               plat::GetGLProcAddress("glXGetSwapIntervalMESA") != nullptr;
    if (ListsExtension(list, "GLX_SGI_swap_control"))
        return plat::GetGLProcAddress("glXSwapIntervalSGI") != nullptr;
    return false;
}

} // namespace krel::extensions
