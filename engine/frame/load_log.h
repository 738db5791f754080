// Lines of failed loads: every load or open of a file that gives nil writes one line saying
// which call failed, on which file (and chunk), and why, to the build's log (its hook of
// ThisBuild()); a build without a log file copies the line to standard error when asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace krel::log {

// The reasons' common words, so that every loader says the same thing the same way.
inline constexpr const char* kNoContext = "no rendering context yet";
inline constexpr const char* kOutOfMemory = "out of memory";
inline constexpr const char* kNoFileName = "no file name";
std::string NotFound(const char* path);           // "not found", with a name differing in case
std::string CannotBeRead(const std::string& why); // "cannot be read (why)"
std::string Damaged(const std::string& check);    // "damaged (check)"

// Reads the whole file `fileName` (its name up to 255 characters), or its first `maxBytes`
// bytes, opened without sharing. False with the reason (no file name, not found, cannot be
// read, out of memory) when it cannot be read.
bool ReadNamedFile(const char* fileName, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& why);

// "<call>(<names>) failed: <reason>". Names are quoted ("nil" for a nil pointer), cut to 255
// characters, with control characters written as \xNN so that the line stays one line.
std::string FailureLine(const char* call, std::initializer_list<const char*> names,
                        const std::string& reason);
// Writes the failure line of a load to this build's log; without one, only its copy on standard
// error (when asked) is written.
void LoadFailed(const char* call, std::initializer_list<const char*> names,
                const std::string& reason);

// True when the environment asks for the log on standard error as well (KREL_LOG=stderr).
bool MirrorAsked();
// Copies one log line to standard error ("KestrelLib: " first) when MirrorAsked().
void Mirror(const char* line);

} // namespace krel::log
