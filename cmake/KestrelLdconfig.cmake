# Runs at install time, after the library is installed. When the library went into a directory
# that the dynamic loader searches (such as /usr/local/lib) and the install runs as root, not
# staged under DESTDIR, the loader's cache is rebuilt, so programs find libKestrelLib.so.0 at
# once. For a directory the loader does not search, it says how programs can find the library.
# Expects KREL_INSTALL_LIBDIR: the library directory, absolute or relative to the prefix.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return() # a staged install: the package's own installation runs ldconfig
endif()
find_program(KREL_LDCONFIG ldconfig PATHS /sbin /usr/sbin)
if(NOT KREL_LDCONFIG)
  return()
endif()

if(IS_ABSOLUTE "${KREL_INSTALL_LIBDIR}")
  set(libdir "${KREL_INSTALL_LIBDIR}")
else()
  set(libdir "${CMAKE_INSTALL_PREFIX}/${KREL_INSTALL_LIBDIR}")
endif()
file(REAL_PATH "${libdir}" libdir)

# The directories the loader searches, one "DIR: (from ...)" line each, read without touching
# the cache (-N) or the links (-X).
execute_process(COMMAND ${KREL_LDCONFIG} -v -N -X OUTPUT_VARIABLE listing ERROR_QUIET)
string(REGEX MATCHALL "(^|\n)/[^:\n]*:" searched "${listing}")
set(found FALSE)
foreach(dir IN LISTS searched)
  string(REGEX REPLACE "^\n?(.*):$" "\\1" dir "${dir}")
  file(REAL_PATH "${dir}" dir)
  if(dir STREQUAL libdir)
    set(found TRUE)
  endif()
endforeach()

if(NOT found)
  message(STATUS "${libdir} is not searched by the dynamic loader: run programs with "
                 "LD_LIBRARY_PATH=${libdir}, or link them with -Wl,-rpath,${libdir}")
  return()
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(uid STREQUAL "0")
  message(STATUS "Updating the dynamic loader's cache: ${KREL_LDCONFIG}")
  execute_process(COMMAND ${KREL_LDCONFIG} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(WARNING "ldconfig failed (${result}): run it as root before starting programs")
  endif()
else()
  message(STATUS "Run ldconfig as root before starting programs: the loader's cache does not "
                 "know ${libdir}/libKestrelLib.so.0 yet")
endif()
