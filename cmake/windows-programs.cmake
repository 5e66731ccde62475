# The player stub: a GUI program linked statically, so it imports Windows
# system DLLs only (plain -static-libgcc would still pull libwinpthread-1.dll).
enable_language(RC)
file(GLOB player_resources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/window/*.rc)
add_executable(tamrivo-player WIN32 src/shell/win_main.cpp ${player_resources})
target_link_libraries(tamrivo-player PRIVATE tamrivo_interface)
target_link_options(tamrivo-player PRIVATE -static -mwindows)
set_target_properties(tamrivo-player PROPERTIES OUTPUT_NAME tamrivo-player)
