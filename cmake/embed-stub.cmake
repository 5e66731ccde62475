# Turns the built player stub into a C++ source holding its bytes, so the
# tamrivo tool carries it. Run as: cmake -DSTUB=... -DOUTPUT=... -P embed-stub.cmake
file(READ "${STUB}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# 32 bytes to a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${STUB}; do not edit.\n"
  "#include \"tools/player_file/built_in_stub.h\"\n\n"
  "namespace tamrivo::tool {\n\n"
  "namespace {\n"
  "const std::uint8_t stubBytes[${size}] = {\n  ${bytes}\n};\n"
  "}  // namespace\n\n"
  "std::span<const std::uint8_t> builtInStub() { return stubBytes; }\n\n"
  "}  // namespace tamrivo::tool\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
