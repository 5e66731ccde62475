# Fails when a source file includes across the floors of the code: each
# folder may include its own files and those of the folders listed for it,
# so that includes run one way only and the portable core, the tool, the
# benches and the fuzzers never reach the player's Windows side or the
# stand-in. The test-only code that the platform header and the POSIX file
# services take natively (the stand-in, the failure knobs) lives in tests/.
#   cmake -DROOT=<source dir> -P check-layers.cmake

set(core_reach base/ "platform/files.h")
# Natively the Windows API is the stand-in's, and the test build of the POSIX
# file services consults the failure knobs.
set(allowed_base base/)
set(allowed_platform "platform/" "standin/windows_standin.h" "knobs/failure_knobs.h")
set(allowed_picture picture/ ${core_reach})
set(allowed_payload payload/ ${core_reach})
set(allowed_gif gif/ payload/ picture/ ${core_reach})
set(allowed_player_core player_core/ gif/ picture/ ${core_reach})
set(allowed_sound sound/ payload/ platform/ base/)
set(allowed_window window/ sound/ player_core/ gif/ payload/ picture/ platform/ base/)
set(allowed_shell shell/ window/ sound/ player_core/ gif/ payload/ picture/ platform/ base/)
set(core_users gif/ payload/ picture/ ${core_reach})
set(allowed_tests/standin standin/ platform/wide_text.h)
set(allowed_tests/knobs knobs/)
# The tool's rooms, bottom up.
set(allowed_tools/foundation ${core_users} tools/foundation/)
set(allowed_tools/player_file ${allowed_tools/foundation} tools/player_file/)
set(allowed_tools/sound ${allowed_tools/player_file} tools/sound/)
set(allowed_tools/gif ${allowed_tools/player_file} tools/gif/)
set(allowed_tools/rewrite ${allowed_tools/gif} tools/rewrite/)
set(allowed_tools/animation ${allowed_tools/rewrite} tools/animation/)
set(allowed_tools/clip ${allowed_tools/animation} tools/sound/ tools/clip/)
set(allowed_tools/pack ${allowed_tools/animation} tools/sound/ tools/clip/ tools/pack/)
set(allowed_tools/demo ${allowed_tools/gif} tools/demo/)
# The command line takes its wide Windows arguments through the core's UTF-8 conversion.
set(allowed_tools/cli ${core_users} platform/wide_text.h tools/)
# The maker: the tool's library, and for its preview the player's core, its
# picture loading, its frame timer and its drawing.
set(allowed_maker ${core_users} tools/ maker/ player_core/ window/ platform/
    shell/animation_loading.h)
set(allowed_bench ${core_users} tools/ support/ reference/)
set(allowed_fuzz ${core_users} tools/ support/ reference/ knobs/)

set(failures "")
set(tool_rooms tools/foundation tools/player_file tools/sound tools/gif tools/rewrite tools/animation tools/clip tools/pack tools/demo tools/cli)
foreach(folder base platform picture payload gif player_core sound window shell ${tool_rooms} maker bench
        fuzz tests/standin tests/knobs)
  set(base "${ROOT}/src/${folder}")
  if(folder MATCHES "^(tools/.*|tests/.*|maker|bench|fuzz)$")
    set(base "${ROOT}/${folder}")
  endif()
  file(GLOB_RECURSE sources "${base}/*.h" "${base}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include [<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include [<\"]([^>\"]+)[>\"].*" "\\1" included "${line}")
      set(known FALSE)
      set(fits FALSE)
      foreach(layer shell window sound player_core gif payload picture platform base tools maker support
              reference standin knobs)
        if(included MATCHES "^${layer}/")
          set(known TRUE)
        endif()
      endforeach()
      if(included MATCHES "^(windows|mmsystem|commctrl|commdlg|shellapi)\\.h$")
        set(known TRUE)
        # The file services on Windows, the Windows tool's own command line
        # and the maker's window.
        if(source MATCHES "/src/platform/win32/|/src/platform/win32\\.h$|/tools/|/maker/win/")
          set(fits TRUE)
        endif()
      endif()
      foreach(prefix IN LISTS allowed_${folder})
        string(FIND "${included}" "${prefix}" at)
        if(at EQUAL 0)
          set(fits TRUE)
        endif()
      endforeach()
      if(known AND NOT fits)
        file(RELATIVE_PATH shown "${ROOT}" "${source}")
        string(APPEND failures "  ${shown} includes ${included}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that cross the floors the wrong way:\n${failures}")
endif()
