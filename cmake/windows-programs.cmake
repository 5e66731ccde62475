# The player stub: a GUI program without the C runtime (see
# src/shell/win_main.cpp), so it imports the Windows system DLLs it calls
# and nothing else; stripped, since every player carries it.
enable_language(RC)
file(GLOB player_resources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/window/*.rc)
add_executable(tamrivo-player WIN32
  src/shell/win_main.cpp src/shell/c_memory.cpp ${player_resources})
tamrivo_use_stub_flags(tamrivo-player)
set_source_files_properties(src/shell/c_memory.cpp PROPERTIES
  COMPILE_OPTIONS "-ffreestanding;-fno-tree-loop-distribute-patterns")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(player_entry _playerEntry)  # i686 names C symbols with a leading underscore
else()
  set(player_entry playerEntry)
endif()
target_link_libraries(tamrivo-player PRIVATE tamrivo_interface)
target_link_options(tamrivo-player PRIVATE
  -nostdlib -Wl,--entry=${player_entry} -Wl,--subsystem,windows -Wl,--gc-sections -s)
set_target_properties(tamrivo-player PROPERTIES OUTPUT_NAME tamrivo-player)
# No DPI awareness: the system scales the window, so a small animation is
# not a tiny window on a high-DPI screen.
tamrivo_program_resources(tamrivo-player DESCRIPTION "Quenlor Animation Player")
