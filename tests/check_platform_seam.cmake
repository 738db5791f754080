# Fails when code outside engine/platform/ includes a window-system or operating-system header:
# only the platform layer talks to SDL2, X11, fontconfig, FreeType, the dynamic loader and
# thread primitives.
file(GLOB_RECURSE sources ${ROOT}/engine/*.cpp ${ROOT}/engine/*.h ${ROOT}/legacy/*.cpp ${ROOT}/legacy/*.h)
set(bad "")
foreach(f IN LISTS sources)
  if(f MATCHES "/engine/platform/")
    continue()
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|X11/|GL/glx|fontconfig|ft2build|freetype|dlfcn|pthread|thread>|mutex>|sys/file|unistd)")
  if(lines)
    list(APPEND bad "${f}: ${lines}")
  endif()
endforeach()
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "platform headers outside engine/platform:\n${bad}")
endif()
