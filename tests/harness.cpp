/*
 * Reads back what the engine and other programs leave behind: the log of the running test program,
 * texture levels held by GL, the colour of a drawn quad, and the output of a program run through
 * the shell. ReadLog feeds LogLines, and ShellQuote builds the command line for RunProgram.
 * StartEngine takes its clock and message pumping from the core helpers. The texture helpers need
 * a current GL context and leave their texture binding changed.
 */
#include "harness.h"

#include "engine/frame/frame.h"
#include "engine/frame/log.h"
#include "engine/platform/platform.h"

#include <GL/gl.h>

#include <fstream>
#include <sstream>

namespace krel::testing {

std::string ReadLog() {
    std::ifstream f(log::PathFor(plat::ExecutablePath()), std::ios::binary);
    if (!f) return std::string();
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    const std::string text = ReadLog();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // A last line without its CR LF is kept and marked, so a test sees it: "a\r\nb" gives "a"
        // and "b<no CR LF>", while "a\r\n" gives "a" alone.
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

uint32_t StartEngine(uint16_t options, PCallProcs procs, int width, int height) {
    // The test clock goes in before krelInit, so start-up already reads test ticks and not the
    // real clock.
    UseTestClock();
    const uint32_t handle = krelInit(options, procs, 0, 0, width, height, "KestrelLib test", 10);
    Settle();
    Frame().running = true;
    return handle;
}

} // namespace krel::testing

namespace krel::testing {

std::vector<uint8_t> ReadTextureLevel(PTexture texture, int level, int& width, int& height) {
    glBindTexture(GL_TEXTURE_2D, texture->GLTexture);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    width = w;
    height = h;
    // A level that has no image reports size 0 x 0; the result is then empty and nothing is read.
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    // RGBA rows are 4-byte aligned anyway; the engine's own alignment stays untouched.
    if (!out.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

int TextureLevelParameter(PTexture texture, unsigned name, int level) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, texture->GLTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GLenum(name), &v);
    return v;
}

uint32_t DrawTexturedCentre(PTexture texture, int size) {
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    krelApplyTexture(texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    krelUnApplyTexture();
    glFinish();
    return ReadBackBuffer().At(size / 2, size / 2);
}

} // namespace krel::testing

#include <sys/wait.h>

namespace krel::testing {
namespace {
// Within single quotes the shell leaves everything alone but the quote itself, so each one closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty argument
// becomes '' and still counts as one.
std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
} // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         bool withStderr) {
    std::string command = ShellQuote(program);
    for (const std::string& a : args)
        command += " " + ShellQuote(a);
    command += withStderr ? " 2>&1" : " 2>/dev/null";
    ProgramResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    // Reading goes on to the end of the output before pclose, so a program that writes more than
    // the pipe holds is not left blocked.
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        r.output.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace krel::testing
