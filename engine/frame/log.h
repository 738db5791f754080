// The engine log "krel.log" next to the executable.
#pragma once

#include <string>

namespace krel::log {

// Computes the log path, creates the file empty and writes the banner block. Does nothing with
// optNoLog. A file that cannot be created switches logging off for this run, with one line on
// standard error.
void OpenLog();
// Writes one engine line (the same rules as krelWriteLogString).
void Write(const char* text, bool openFile, bool closeFile);
// True while this run writes its log (not switched off by optNoLog or by an error).
bool Writing();
// The path computed by the last OpenLog ("" before).
const std::string& Path();
// The log path for an executable path: its directory (cut after the last '/', '\\' or ':')
// followed by "krel.log".
std::string PathFor(const std::string& executablePath);

} // namespace krel::log
