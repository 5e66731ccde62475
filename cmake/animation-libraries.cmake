# The libraries of the WebP and APNG readers, tamrivo_animation_libraries:
# libwebp's demuxer and decoder, and zlib, as static archives (the tool
# links with -static). Natively Debian's -dev packages. For Windows, Debian's
# MinGW zlib (libz-mingw-w64-dev) and libwebp built here from Debian's source
# package of the pinned version with this build's MinGW toolchain, once per
# build tree: a second configure finds it built. The source package's files
# must have the SHA-256 that cmake/libwebp-source.sha256 keeps before they
# are unpacked and built. The installed libraries keep a link to the source
# they came from ("source" beside "lib"), where the release finds their
# notices.
find_path(ZLIB_HEADERS zlib.h REQUIRED)
find_library(ZLIB_ARCHIVE NAMES libz.a REQUIRED)
add_library(tamrivo_animation_libraries INTERFACE)

if(NOT CMAKE_CROSSCOMPILING)
  find_path(WEBP_HEADERS webp/demux.h REQUIRED)
  find_library(WEBP_DEMUX_ARCHIVE NAMES libwebpdemux.a REQUIRED)
  find_library(WEBP_ARCHIVE NAMES libwebp.a REQUIRED)
  target_include_directories(tamrivo_animation_libraries SYSTEM INTERFACE "${WEBP_HEADERS}"
                             "${ZLIB_HEADERS}")
  target_link_libraries(tamrivo_animation_libraries INTERFACE "${WEBP_DEMUX_ARCHIVE}"
                        "${WEBP_ARCHIVE}" "${ZLIB_ARCHIVE}" m)
  return()
endif()

set(TAMRIVO_LIBWEBP_VERSION "1.2.4-0.2+deb12u1" CACHE STRING
    "The Debian source package of libwebp built for Windows")
string(REGEX REPLACE "-[^-]*$" "" libwebp_upstream "${TAMRIVO_LIBWEBP_VERSION}")
set(libwebp_root "${CMAKE_BINARY_DIR}/libwebp")
set(libwebp_source "${libwebp_root}/libwebp-${libwebp_upstream}")
set(libwebp_install "${libwebp_root}/install")
set(libwebp_libraries "${libwebp_install}/lib/libwebpdemux.a" "${libwebp_install}/lib/libwebp.a")

function(tamrivo_run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${libwebp_root}"
                  OUTPUT_FILE "${libwebp_root}/${what}.log" ERROR_FILE "${libwebp_root}/${what}.log"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "libwebp for Windows: ${what} failed (see ${libwebp_root}/${what}.log)")
  endif()
endfunction()

include("${PROJECT_SOURCE_DIR}/cmake/check-sha256.cmake")
set(libwebp_hashes "${PROJECT_SOURCE_DIR}/cmake/libwebp-source.sha256")
file(READ "${libwebp_hashes}" libwebp_hash_lines)
string(FIND "${libwebp_hash_lines}" "  libwebp_${TAMRIVO_LIBWEBP_VERSION}.dsc\n" libwebp_dsc_line)
if(libwebp_dsc_line EQUAL -1)
  message(FATAL_ERROR "${libwebp_hashes} keeps no SHA-256 for libwebp ${TAMRIVO_LIBWEBP_VERSION}: "
                      "write there those of that version's source package (its .dsc and the "
                      "files the .dsc lists), once you have checked them")
endif()

if(NOT EXISTS "${libwebp_install}/lib/libwebpdemux.a")
  message(STATUS "Building libwebp ${TAMRIVO_LIBWEBP_VERSION} for ${CMAKE_SYSTEM_PROCESSOR} "
                 "Windows from Debian's source package")
  file(MAKE_DIRECTORY "${libwebp_root}")
  if(NOT EXISTS "${libwebp_root}/libwebp_${TAMRIVO_LIBWEBP_VERSION}.dsc")
    # Needs a deb-src entry for Debian's main suite (scripts/setup.sh adds it).
    tamrivo_run(source apt-get source --download-only "libwebp=${TAMRIVO_LIBWEBP_VERSION}")
  endif()
  tamrivo_sha256_problems(problems "${libwebp_hashes}" "${libwebp_root}")
  if(problems)
    message(FATAL_ERROR "libwebp for Windows: the source package in ${libwebp_root} is not the "
                        "one whose SHA-256 ${libwebp_hashes} keeps, so it is not built:"
                        "${problems}\n"
                        "A download cut short or damaged: remove ${libwebp_root} to fetch it "
                        "again. A package that Debian has changed: check it, then write its "
                        "SHA-256 in ${libwebp_hashes}.")
  endif()
  if(NOT EXISTS "${libwebp_source}/CMakeLists.txt")
    tamrivo_run(unpack dpkg-source -x "libwebp_${TAMRIVO_LIBWEBP_VERSION}.dsc")
  endif()
  tamrivo_run(configure "${CMAKE_COMMAND}" -S "${libwebp_source}" -B "${libwebp_root}/build"
    -G Ninja "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}" -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_INSTALL_PREFIX=${libwebp_install}" -DBUILD_SHARED_LIBS=OFF
    -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
    -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_USE_THREAD=OFF)
  tamrivo_run(build "${CMAKE_COMMAND}" --build "${libwebp_root}/build" --target install)
endif()
file(CREATE_LINK "${libwebp_source}" "${libwebp_install}/source" SYMBOLIC)

target_include_directories(tamrivo_animation_libraries SYSTEM INTERFACE
                           "${libwebp_install}/include" "${ZLIB_HEADERS}")
target_link_libraries(tamrivo_animation_libraries INTERFACE ${libwebp_libraries}
                      "${ZLIB_ARCHIVE}")
