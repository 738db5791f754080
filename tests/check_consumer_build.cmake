# A user who only builds and installs the library builds no test or benchmark. Configures the
# source tree ROOT as a plain build, and as a subdirectory of a game's project, in scratch
# directories under WORK, and reads each build's targets from CMake's file API: the plain build
# may have no target of tests/ or bench/, the game's none of tests/, bench/, demos/, examples/
# or the demos' image tool either; both have the library.
# Usage: cmake -DROOT=<source dir> -DWORK=<scratch dir> -P check_consumer_build.cmake

# Configures SOURCE into BUILD and sets OUT to the list "name@directory" of its targets, the
# directory relative to ROOT.
function(configure_targets source build out)
  file(REMOVE_RECURSE ${build})
  file(WRITE ${build}/.cmake/api/v1/query/codemodel-v2 "")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build}
    RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring ${source} failed:\n${log}")
  endif()
  file(GLOB index ${build}/.cmake/api/v1/reply/index-*.json)
  file(READ ${index} json)
  string(JSON model GET "${json}" reply codemodel-v2 jsonFile)
  file(READ ${build}/.cmake/api/v1/reply/${model} json)
  string(JSON directories GET "${json}" configurations 0 directories)
  string(JSON targets GET "${json}" configurations 0 targets)
  string(JSON count LENGTH "${targets}")
  set(found "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${targets}" ${i} name)
    string(JSON dir GET "${targets}" ${i} directoryIndex)
    string(JSON dir GET "${directories}" ${dir} source)
    if(IS_ABSOLUTE "${dir}") # KestrelLib's directories in the game's build
      file(RELATIVE_PATH dir ${ROOT} ${dir})
    endif()
    list(APPEND found "${name}@${dir}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Fails when a target of TARGETS lies in a directory matching PATTERN, or KestrelLib is missing.
function(check what targets pattern)
  if(NOT "${targets}" MATCHES "(^|;)KestrelLib@engine(;|$)")
    message(FATAL_ERROR "${what}: no KestrelLib target among ${targets}")
  endif()
  foreach(target IN LISTS targets)
    if(target MATCHES "@(${pattern})(/|$)")
      message(FATAL_ERROR "${what} builds ${target}")
    endif()
  endforeach()
  message(STATUS "${what}: no target of ${pattern}")
endfunction()

configure_targets(${ROOT} ${WORK}/plain plain)
check("a plain build" "${plain}" "tests|bench")

file(WRITE ${WORK}/game/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.20)\n"
  "project(game C CXX)\n"
  "add_subdirectory(${ROOT} kestrel)\n")
configure_targets(${WORK}/game ${WORK}/game-build game)
check("a game's build with KestrelLib as a subdirectory" "${game}"
  "tests|bench|demos|examples|tools/demoart")
