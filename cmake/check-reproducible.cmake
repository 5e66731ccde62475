# Builds both player stubs twice, from two copies of the source in folders
# of different names and with the build folder inside and then beside the
# source, and fails unless each stub comes out byte for byte the same.
#   cmake -DROOT=<source dir> -DWORK=<scratch dir> -DGENERATOR=<generator>
#         [-DMAKE_PROGRAM=<ninja or make>] -P check-reproducible.cmake
# Compilations are not cached here, so that a cache cannot hide a difference.

foreach(compiler i686-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++-win32)
  find_program(found_${compiler} ${compiler})
  if(NOT found_${compiler})
    message("skipped: no ${compiler}; scripts/setup.sh installs MinGW-w64")
    return()
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
set(copies "${WORK}/a/src" "${WORK}/second-copy/tamrivo-source")
set(builds "${WORK}/a/src/build" "${WORK}/second-copy/build")
file(GLOB entries RELATIVE "${ROOT}" "${ROOT}/*")
list(REMOVE_ITEM entries .git build out dist)
foreach(copy IN LISTS copies)
  foreach(entry IN LISTS entries)
    file(COPY "${ROOT}/${entry}" DESTINATION "${copy}")
  endforeach()
endforeach()

set(make_program "")
if(MAKE_PROGRAM)
  set(make_program "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()

set(failures "")
foreach(toolchain mingw-i686 mingw-x86_64)
  set(hashes "")
  foreach(copy build IN ZIP_LISTS copies builds)
    set(folder "${build}/${toolchain}")
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -S "${copy}" -B "${folder}" -G "${GENERATOR}" ${make_program}
              "-DCMAKE_TOOLCHAIN_FILE=${copy}/cmake/${toolchain}.cmake"
              -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_C_COMPILER_LAUNCHER=
              -DCMAKE_CXX_COMPILER_LAUNCHER=
      OUTPUT_QUIET RESULT_VARIABLE configured)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${folder}" --target tamrivo-player
                    OUTPUT_QUIET RESULT_VARIABLE built)
    if(NOT configured EQUAL 0 OR NOT built EQUAL 0)
      message(FATAL_ERROR "the ${toolchain} stub did not build in ${folder}")
    endif()
    file(SHA256 "${folder}/tamrivo-player.exe" hash)
    message("${hash}  ${folder}/tamrivo-player.exe")
    list(APPEND hashes ${hash})
  endforeach()
  list(REMOVE_DUPLICATES hashes)
  list(LENGTH hashes different)
  if(NOT different EQUAL 1)
    string(APPEND failures " ${toolchain}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "two builds of the same source gave different stubs:${failures}")
endif()
file(REMOVE_RECURSE "${WORK}")
