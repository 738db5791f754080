// The engine embedded in a host application's window: the host's own events stay the host's,
// a host that started SDL itself still gets a working engine, the engine window does not take
// the keyboard from the host, and a host that destroys its window first does not end the
// process.
#include "harness.h"

#include "engine/frame/frame.h"
#include "engine/platform/platform.h"
#include "engine/platform/testhooks.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace krel::testing;

namespace {

// A message number of the application range, posted by the test.
constexpr uint32_t WM_USER_TEST = 0x0400 + 7;

int g_closeCalls = 0;
uint8_t CountClose() {
    ++g_closeCalls;
    return 1;
}

// Renders frames (real time) until the condition holds.
template <typename F>
bool RenderUntil(F condition) {
    for (int i = 0; i < 500 && !condition(); ++i) {
        krelRender();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

Window FocusedWindow(Display* dpy) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus;
}

} // namespace

TEST(Embedding, HostDestroyingItsWindowFirstTearsTheEngineDownOnce) {
    const uint32_t parent = CreateHostWindow(300, 200);
    ASSERT_NE(parent, 0u);
    TCallProcs procs = {nullptr, nullptr, nullptr, reinterpret_cast<void*>(CountClose)};
    ASSERT_NE(krelInit2(optNoLog, &procs, 10, 10, 120, 90, parent, 0), 0u);
    krelRender();
    // The host closes its window, child and all, and goes on calling krelRender.
    DestroyHostWindow(parent);
    EXPECT_TRUE(RenderUntil([] { return !krel::Frame().running; }));
    EXPECT_EQ(g_closeCalls, 1);
    EXPECT_FALSE(krel::plat::HasGLContext());
    krelRender();
    krelDestroy(); // harmless afterwards
    EXPECT_EQ(g_closeCalls, 1);
}

TEST(Embedding, HostThatStartedSdlKeepsItsEventsAndGetsAWorkingEngine) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    SDL_Window* host = SDL_CreateWindow("host", 0, 0, 300, 200, 0);
    ASSERT_NE(host, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(host, &info));

    UseTestClock();
    const uint32_t engine =
        krelInit2(optNoLog, nullptr, 10, 10, 100, 80, uint32_t(info.info.x11.window), 0);
    ASSERT_NE(engine, 0u);
    // What the engine needs beside the host's video: the joystick service, and a wake-up
    // of the waiting loop from another thread.
    EXPECT_NE(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        krel::plat::PostMessage(WM_USER_TEST, 0, 0);
    });
    krel::plat::WaitMessage();
    poster.join();
    krel::plat::Message m{};
    bool posted = false;
    while (krel::plat::PollMessage(m))
        posted = posted || m.msg == WM_USER_TEST;
    EXPECT_TRUE(posted);

    // The engine's frames take the engine window's events only.
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    user.user.code = 42;
    ASSERT_EQ(SDL_PushEvent(&user), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    krel::plat::test::InjectMessage(WM_MOUSEMOVE, 0, 7 | 9 << 16);
    AdvanceTicks(20);
    krelRender();
    EXPECT_EQ(krelGetInputs()->MouseX, 7); // the engine's own message was taken
    SDL_PumpEvents();
    SDL_Event kept[4];
    EXPECT_EQ(SDL_PeepEvents(kept, 4, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
    EXPECT_EQ(SDL_PeepEvents(kept, 4, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);

    krelDestroy();
    SDL_DestroyWindow(host);
    UseRealClock();
}

TEST(Embedding, ShownWithoutTakingTheFocusAndFocusedByAClick) {
    if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool and an X display are needed";
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const uint32_t parent = CreateHostWindow(300, 200);
    ASSERT_NE(parent, 0u);
    Settle();
    XSetInputFocus(dpy, Window(parent), RevertToParent, CurrentTime);
    XSync(dpy, False);
    ASSERT_EQ(FocusedWindow(dpy), Window(parent));

    const uint32_t engine = krelInit2(optNoLog, nullptr, 20, 20, 100, 80, parent, 0);
    ASSERT_NE(engine, 0u);
    Settle();
    EXPECT_EQ(FocusedWindow(dpy), Window(parent)); // the host keeps the keyboard

    ASSERT_EQ(
        std::system(
            ("xdotool mousemove --window " + std::to_string(engine) + " 30 30 click 1").c_str()),
        0);
    EXPECT_TRUE(RenderUntil([&] { return FocusedWindow(dpy) == Window(engine); }));

    krelDestroy();
    DestroyHostWindow(parent);
    XCloseDisplay(dpy);
}
