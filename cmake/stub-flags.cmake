# How the code in the player stub is built: small (every player carries it),
# without exceptions, RTTI or thread-safe statics (the player's code uses none
# and their runtime would be most of the stub), each function in a section of
# its own so that the link keeps only what is reached. Not each datum: MinGW's
# compiler then puts zeroed data into the file instead of leaving it to the
# loader. Natively the bench builds the parser and the decoder this way
# beside its own build.
set(TAMRIVO_STUB_COMPILE_OPTIONS
  -Os -fno-exceptions -fno-rtti -fno-threadsafe-statics -ffunction-sections)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  # i686 unwinds nothing without exceptions; x86_64 keeps its tables, which
  # Windows itself walks.
  list(APPEND TAMRIVO_STUB_COMPILE_OPTIONS -fno-asynchronous-unwind-tables -fno-unwind-tables)
endif()

function(tamrivo_use_stub_flags target)
  target_compile_options(${target} PRIVATE ${TAMRIVO_STUB_COMPILE_OPTIONS})
endfunction()

# The GIF parser and decoder, and the pictures they fill, are built for
# speed even in the stub: at -Os they decode up to a fifth slower
# (tamrivo-bench's stub-flags column), for 6 KB saved.
function(tamrivo_decode_for_speed target)
  file(GLOB decoding_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/gif/*.cpp"
       "${PROJECT_SOURCE_DIR}/src/picture/*.cpp")
  set_source_files_properties(${decoding_sources} TARGET_DIRECTORY ${target}
                              PROPERTIES COMPILE_OPTIONS -O2)
endfunction()
