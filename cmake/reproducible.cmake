# The same commit builds to the same bytes in any folder, at any time (the
# README's "Releases" says how to check a release against a rebuild):
# - no folder names in the programs: sources are recorded as under ".", the
#   build folder as "build" (the later map wins where both match);
# - no link time in the Windows programs' headers (their time stamp is 0,
#   and so the checksum depends on the contents alone);
# - archives without dates, owners or modes.
# GCC takes __DATE__ and __TIME__ from SOURCE_DATE_EPOCH when it is set.
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=./>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/>")
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
foreach(language C CXX)
  set(CMAKE_${language}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${language}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${language}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()
