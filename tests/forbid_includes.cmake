# forbid_includes(<out-list> <skip-regex> <include-regex> <files>...): appends to <out-list>
# "file: lines" for every file (not matching <skip-regex>, when that is not empty) that has an
# #include line naming a header matched by <include-regex>.
function(forbid_includes out skip pattern)
  set(bad ${${out}})
  foreach(f IN LISTS ARGN)
    if(skip AND f MATCHES "${skip}")
      continue()
    endif()
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]${pattern}")
    if(lines)
      list(APPEND bad "${f}: ${lines}")
    endif()
  endforeach()
  set(${out} ${bad} PARENT_SCOPE)
endfunction()

# Fails with `message` and the offending lines when `bad` holds any.
function(fail_on_includes bad message)
  if(bad)
    string(REPLACE ";" "\n" bad "${bad}")
    message(FATAL_ERROR "${message}:\n${bad}")
  endif()
endfunction()
