# A native build carries the 32-bit player in its tool. When the win32
# preset's player is not there, the native build makes one on the way, in a
# folder of its own, so that a first build gives a working tool.
if(EXISTS "${TAMRIVO_WIN32_PLAYER}")
  return()
endif()
include(ExternalProject)
set(win32_player_build "${CMAKE_BINARY_DIR}/win32-player")
ExternalProject_Add(win32_player
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${win32_player_build}"
  CMAKE_ARGS "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake"
             -DCMAKE_BUILD_TYPE=MinSizeRel
  BUILD_COMMAND "${CMAKE_COMMAND}" --build "${win32_player_build}" --target tamrivo-player
  BUILD_BYPRODUCTS "${win32_player_build}/tamrivo-player.exe"
  INSTALL_COMMAND ""
  BUILD_ALWAYS TRUE)
# Seen by the tool and the tests of this build, in place of the missing one.
set(TAMRIVO_WIN32_PLAYER "${win32_player_build}/tamrivo-player.exe")
set(TAMRIVO_WIN32_PLAYER_TARGET win32_player)
