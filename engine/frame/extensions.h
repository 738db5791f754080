// Extension detection of the rendering context, shared by both builds of the library.
#pragma once

namespace krel::extensions {

// Extension-list test: `name` (non-empty, without spaces) counts only as a whole,
// space-separated entry of `list`.
bool ListsExtension(const char* list, const char* name);
// True when the current context offers swap control and its entry points were found.
bool DetectSwapControl();

} // namespace krel::extensions
