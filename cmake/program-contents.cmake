# What the shipped programs are made of, told two ways:
# - the link map of each (NAME.map beside it), from which the release gathers
#   the notices of every library linked in (scripts/notices.sh);
# - the commit and the libraries built in, with their Debian versions, that
#   `tamrivo --version` and the maker's About box show (build_info.h).
# The same names and versions come out of both: the built-in lists are the
# Debian packages of the files these programs link, named by
# docs/release/notices.txt as the release names them.
# A release is built from `git archive`, without .git: it passes the commit
# in with -DTAMRIVO_COMMIT.

foreach(program tamrivo tamrivo-maker tamrivo-player)
  if(TARGET ${program})
    target_link_options(${program} PRIVATE "-Wl,-Map=$<TARGET_FILE:${program}>.map")
  endif()
endforeach()
if(NOT TARGET tamrivo)
  return()
endif()

# The commit of this source folder; not that of a checkout around it, as a
# release's unpacked source sits in one.
function(tamrivo_source_commit variable)
  execute_process(COMMAND git rev-parse --show-toplevel HEAD
                  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE answer ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(commit unknown)
  if(status EQUAL 0)
    string(REPLACE "\n" ";" answer "${answer}")
    list(GET answer 0 top)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" source)
    if(top STREQUAL source)
      list(GET answer 1 commit)
    endif()
  endif()
  set(${variable} "${commit}" PARENT_SCOPE)
endfunction()

# The file that a compiler links for NAME (such as libstdc++.a).
function(tamrivo_compiler_file variable compiler name)
  execute_process(COMMAND "${compiler}" "-print-file-name=${name}" OUTPUT_VARIABLE file
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${variable} "${file}" PARENT_SCOPE)
endfunction()

# The libraries that FILES come from, as a C string of "  NAME VERSION" lines.
function(tamrivo_built_in_list variable)
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/notices.sh" describe ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE libraries ERROR_VARIABLE problem)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The libraries built into the programs are not known:\n${problem}")
  endif()
  string(REGEX REPLACE "([^\n]+)\n" "  \\1\\\\n" libraries "${libraries}")
  set(${variable} "\"${libraries}\"" PARENT_SCOPE)
endfunction()

if(NOT TAMRIVO_COMMIT)
  tamrivo_source_commit(TAMRIVO_COMMIT)
endif()

# In both front ends: the WebP and APNG readers' libraries, the C and C++
# runtimes, and the 32-bit player that the pack pipeline carries, with what
# it links (the import libraries of the MinGW-w64 runtime).
get_target_property(animation_libraries tamrivo_animation_libraries INTERFACE_LINK_LIBRARIES)
list(FILTER animation_libraries INCLUDE REGEX "^/")
tamrivo_compiler_file(cxx_runtime "${CMAKE_CXX_COMPILER}" libstdc++.a)
if(WIN32)
  tamrivo_compiler_file(c_runtime "${CMAKE_CXX_COMPILER}" libmingwex.a)
else()
  tamrivo_compiler_file(c_runtime "${CMAKE_CXX_COMPILER}" libc.a)
endif()
# The compiler that cmake/mingw-i686.cmake names.
tamrivo_compiler_file(player_imports i686-w64-mingw32-gcc-win32 libkernel32.a)
tamrivo_built_in_list(common_libraries ${animation_libraries} "${cxx_runtime}" "${c_runtime}"
                      "${player_imports}")
# The command line's parser, in the tool alone: headers, and so no archive.
find_file(TAMRIVO_CLI11_HEADER CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
tamrivo_built_in_list(command_line_libraries "${TAMRIVO_CLI11_HEADER}")

set(build_info "${PROJECT_BINARY_DIR}/build-info")
file(CONFIGURE OUTPUT "${build_info}/build_info.h" @ONLY CONTENT [[
#pragma once
// Written by cmake/program-contents.cmake.
#define TAMRIVO_COMMIT "@TAMRIVO_COMMIT@"
// The libraries built in, one "  NAME VERSION\n" line each: those in every
// front end, and the command line's own.
#define TAMRIVO_COMMON_LIBRARIES @common_libraries@
#define TAMRIVO_COMMAND_LINE_LIBRARIES @command_line_libraries@
]])
foreach(front_end tamrivo_cli_lib tamrivo-maker)
  if(TARGET ${front_end})
    target_include_directories(${front_end} PRIVATE "${build_info}")
  endif()
endforeach()
