// libFuzzer target: the input session file reader on arbitrary bytes. An accepted file's items
// point inside its tables, and writing it back gives the bytes it was read from.
#include "engine/platform/session_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace krel::plat::session;
    Session s;
    std::string why;
    if (!ParseSession(data, size, s, why)) {
        if (why.empty() || !s.items.empty()) std::abort();
        return 0;
    }
    for (const SessionItem& i : s.items) {
        if (i.kind == SessionItemKind::DeviceKeys && i.a >= s.deviceKeys.size()) std::abort();
        if (i.kind == SessionItemKind::Joystick && i.a >= s.joysticks.size()) std::abort();
    }
    const std::vector<uint8_t> written = EncodeSession(s);
    if (written.size() != size || std::memcmp(written.data(), data, size) != 0) std::abort();
    return 0;
}
