# Checks that every file a list names is in a folder with the SHA-256 the
# list gives. The list is as sha256sum writes it ("HASH  NAME" lines), so
# `sha256sum -c` checks the same by hand.
#   include(check-sha256.cmake), then tamrivo_sha256_problems(VARIABLE LIST FOLDER):
#     VARIABLE becomes one line per file missing or not the same, or empty
#   cmake -DLIST=<file> -DFOLDER=<folder> -P check-sha256.cmake:
#     fails, naming those files, unless every file is as listed

function(tamrivo_sha256_problems variable list folder)
  file(STRINGS "${list}" lines REGEX "^[0-9a-f]+  ")
  if(NOT lines)
    message(FATAL_ERROR "${list} holds no SHA-256 lines (\"HASH  NAME\")")
  endif()
  set(problems "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([0-9a-f]+)  (.+)$" matched "${line}")
    set(expected "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(NOT EXISTS "${folder}/${name}")
      string(APPEND problems "\n  ${name}: missing")
      continue()
    endif()
    file(SHA256 "${folder}/${name}" actual)
    if(NOT actual STREQUAL expected)
      string(APPEND problems "\n  ${name}: SHA-256 ${actual}, expected ${expected}")
    endif()
  endforeach()
  set(${variable} "${problems}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tamrivo_sha256_problems(problems "${LIST}" "${FOLDER}")
  if(problems)
    message(FATAL_ERROR "Files of ${FOLDER} that are not as ${LIST} lists them:${problems}")
  endif()
endif()
