#pragma once
// File and memory services of the portable core. On Windows they are the
// Win32 calls themselves; elsewhere POSIX and the C++ library stand in.
// Paths are UTF-8; Windows gets them through the wide calls.
#include <cstddef>
#include <cstdint>

namespace tamrivo::platform {

// An open file; `noFile` when nothing is held.
using FileHandle = std::intptr_t;
inline constexpr FileHandle noFile = -1;

// CreateFileW(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING).
FileHandle openForReading(const char* path);
// CreateFileW(GENERIC_WRITE, no sharing, CREATE_NEW): noFile when the name is taken.
FileHandle createNewForWriting(const char* path);
// CreateFileW(GENERIC_WRITE, no sharing, TRUNCATE_EXISTING): the existing
// file emptied, or noFile when it is absent or open anywhere, held by a
// running player among others.
FileHandle reclaimForWriting(const char* path);
// CreateFileW(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING):
// kept open while a file is in use, so that reclaimForWriting fails on it
// elsewhere, while the sound services may still read it and its owner delete it.
FileHandle holdFile(const char* path);
// One read of up to `count` bytes; false when the read fails. `delivered`
// gets the number of bytes read (0 at the end of the file).
bool readFile(FileHandle file, void* into, std::uint32_t count, std::uint32_t& delivered);
// One write; false when it fails. `written` gets the bytes written.
bool writeFile(FileHandle file, const void* from, std::uint32_t count, std::uint32_t& written);
// Moves the file position to `offset` bytes from the start.
bool seekFile(FileHandle file, std::uint64_t offset);
// The size of the open file in bytes; false when it cannot be had.
bool fileSize(FileHandle file, std::uint64_t& size);
void closeFile(FileHandle file);
bool deleteFile(const char* path);

// What joins a directory and a file name in the paths the player builds. On
// Windows the backslash; natively "/", so that such a path names a file in
// the directory there too.
#ifdef _WIN32
inline constexpr char pathSeparator = '\\';
#else
inline constexpr char pathSeparator = '/';
#endif

// GetEnvironmentVariableW, in UTF-8: copies the value (NUL-terminated) into
// `into` when it fits and returns its length in bytes; returns the needed
// size, terminator included, when it does not fit; 0 when the variable is not
// set.
std::uint32_t environmentVariable(const char* name, char* into, std::uint32_t capacity);
// GetWindowsDirectoryW, with the same result convention.
std::uint32_t windowsDirectory(char* into, std::uint32_t capacity);

enum class BlockContents { uncleared, cleared };
// A fixed block of `bytes` bytes (GlobalAlloc(GMEM_FIXED) and GlobalLock on
// Windows); null when it cannot be had.
void* allocateBlock(std::size_t bytes, BlockContents contents = BlockContents::uncleared);
// Gives back a block from allocateBlock (GlobalHandle, GlobalUnlock, GlobalFree).
void releaseBlock(void* block);

}  // namespace tamrivo::platform
