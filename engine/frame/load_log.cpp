// Lines of failed loads, and the copy of the log on standard error.
#include "engine/frame/load_log.h"

#include "engine/frame/build.h"
#include "engine/platform/platform.h"

#include <cstdio>
#include <cstring>

namespace krel::log {
namespace {

// Longest name written into a line.
constexpr size_t kMaxName = 255;

void AppendName(std::string& line, const char* name) {
    if (!name) {
        line += "nil";
        return;
    }
    // Looking one byte past the limit tells a name of exactly 255 characters, written whole, from
    // a longer one, which gets the dots, and reads at most 256 bytes of a very long name.
    const size_t length = strnlen(name, kMaxName + 1);
    line += '"';
    for (size_t i = 0; i < length && i < kMaxName; ++i) {
        // As unsigned, bytes from 128 up don't turn negative where char is signed, so they fail
        // the test for control characters and go into the line unchanged.
        const auto c = static_cast<unsigned char>(name[i]);
        // Quotes and backslashes are escaped too, so the closing quote stays unambiguous: a"b is
        // written as "a\x22b".
        if (c < 32 || c == 127 || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            line += escaped;
        } else {
            line += char(c);
        }
    }
    if (length > kMaxName) line += "...";
    line += '"';
}

} // namespace

std::string NotFound(const char* path) {
    const std::string other = plat::NameDifferingInCase(path);
    if (other.empty()) return "not found";
    std::string reason = "not found (";
    AppendName(reason, other.c_str());
    return reason + " differs in case)";
}

std::string CannotBeRead(const std::string& why) {
    return "cannot be read (" + why + ")";
}

std::string Damaged(const std::string& check) {
    return "damaged (" + check + ")";
}

bool ReadNamedFile(const char* fileName, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& why) {
    bytes.clear();
    if (!fileName) {
        why = kNoFileName;
        return false;
    }
    const std::string name(fileName, strnlen(fileName, 255));
    if (!plat::FileExists(name.c_str())) {
        why = NotFound(name.c_str());
        return false;
    }
    // `why` first takes the platform's own reason, which the failure branch then wraps.
    const int32_t file = plat::OpenFileExclusive(name.c_str(), &why);
    if (file < 0) {
        why = CannotBeRead(why);
        return false;
    }
    const bool read = plat::ReadWholeFile(file, bytes, maxBytes);
    // Closed before the result is looked at, so a failed read does not leak the file.
    plat::CloseFile(file);
    if (!read) why = CannotBeRead("read error");
    return read;
}

std::string FailureLine(const char* call, std::initializer_list<const char*> names,
                        const std::string& reason) {
    std::string line = call;
    line += '(';
    bool first = true;
    // For example, the names "a.png" and nil give ("a.png", nil); an empty list leaves just the
    // parentheses.
    for (const char* name : names) {
        if (!first) line += ", ";
        first = false;
        AppendName(line, name);
    }
    line += ") failed: ";
    line += reason;
    return line;
}

void LoadFailed(const char* call, std::initializer_list<const char*> names,
                const std::string& reason) {
    const std::string line = FailureLine(call, names, reason);
    // Inside a block that the application opened the line joins the block; otherwise it is
    // written on its own. The log copies its lines to standard error when asked.
    if (auto write = ThisBuild().log)
        write(line.c_str(), false, false);
    else
        Mirror(line.c_str());
}

bool MirrorAsked() {
    const char* value = plat::EnvironmentValue("KREL_LOG");
    // The match is exact and case-sensitive; an unset variable counts as not asked.
    return value && std::strcmp(value, "stderr") == 0;
}

void Mirror(const char* line) {
    // log::Write passes its text here unchecked, so a nil line must become an empty one before it
    // reaches %s.
    if (MirrorAsked()) std::fprintf(stderr, "KestrelLib: %s\n", line ? line : "");
}

} // namespace krel::log
