# Fails when the house's layering breaks: only the frame itself (engine/frame/) includes its
# start-up, main loop and window procedure (lifecycle.h, window.h), since the frame calls down
# into the modules and no module calls up into it; and the demos include public headers only.
include(${CMAKE_CURRENT_LIST_DIR}/forbid_includes.cmake)
file(GLOB_RECURSE engine ${ROOT}/engine/*.cpp ${ROOT}/engine/*.h ${ROOT}/legacy/*.cpp ${ROOT}/legacy/*.h)
file(GLOB_RECURSE demos ${ROOT}/demos/*.c ${ROOT}/demos/*.cpp ${ROOT}/demos/*.h)
set(bad "")
forbid_includes(bad "/engine/frame/" "engine/frame/(lifecycle|window)\\.h" ${engine})
forbid_includes(bad "" "(engine|legacy)/" ${demos})
fail_on_includes("${bad}" "includes against the layering")
