# Fails when code outside engine/platform/ includes a window-system or operating-system header:
# only the platform layer talks to SDL2, X11, fontconfig, FreeType, the dynamic loader and
# thread primitives.
include(${CMAKE_CURRENT_LIST_DIR}/forbid_includes.cmake)
file(GLOB_RECURSE sources ${ROOT}/engine/*.cpp ${ROOT}/engine/*.h ${ROOT}/legacy/*.cpp ${ROOT}/legacy/*.h)
set(bad "")
forbid_includes(bad "/engine/platform/"
  "(SDL|X11/|GL/glx|fontconfig|ft2build|freetype|dlfcn|pthread|thread>|mutex>|sys/file|unistd)"
  ${sources})
fail_on_includes("${bad}" "platform headers outside engine/platform")
