#pragma once
// The 32-bit player stub that the tool carries, built into it from the
// win32 build's tamrivo-player.exe.
#include <cstdint>
#include <span>

namespace tamrivo::tool {

std::span<const std::uint8_t> builtInStub();

}  // namespace tamrivo::tool
