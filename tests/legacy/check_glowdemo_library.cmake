# Fails unless the glow demo loads the legacy build's libKestrelLib.so, also when the current
# build's library of the same name is on LD_LIBRARY_PATH.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${CURRENT_DIR} ldd ${PROGRAM}
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${PROGRAM}")
endif()
if(NOT listing MATCHES "libKestrelLib\\.so[.0-9]* => ([^ ]+)")
  message(FATAL_ERROR "the glow demo does not load libKestrelLib:\n${listing}")
endif()
file(REAL_PATH "${CMAKE_MATCH_1}" loaded)
file(REAL_PATH "${LEGACY}" legacy)
if(NOT loaded STREQUAL legacy)
  message(FATAL_ERROR "the glow demo loads ${loaded}, not the legacy build ${legacy}")
endif()
message(STATUS "the glow demo loads ${loaded}")
