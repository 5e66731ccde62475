#include <windows.h>

#include "platform/files.h"

namespace tamrivo::platform {

namespace {
HANDLE toHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle fromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? noFile : reinterpret_cast<FileHandle>(handle);
}
}  // namespace

FileHandle openForReading(const char* path) {
  return fromHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle createForWriting(const char* path) {
  return fromHandle(
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle createNewForWriting(const char* path) {
  return fromHandle(
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle reclaimForWriting(const char* path) {
  return fromHandle(CreateFileA(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle holdFile(const char* path) {
  return fromHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool readFile(FileHandle file, void* into, std::uint32_t count, std::uint32_t& delivered) {
  DWORD got = 0;
  const BOOL ok = ReadFile(toHandle(file), into, count, &got, nullptr);
  delivered = got;
  return ok != FALSE;
}

bool writeFile(FileHandle file, const void* from, std::uint32_t count, std::uint32_t& written) {
  DWORD put = 0;
  const BOOL ok = WriteFile(toHandle(file), from, count, &put, nullptr);
  written = put;
  return ok != FALSE;
}

// SetFilePointerEx: SetFilePointer without its high part stops short of 2 GiB.
bool seekFile(FileHandle file, std::uint64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(toHandle(file), distance, nullptr, FILE_BEGIN) != FALSE;
}

bool fileSize(FileHandle file, std::uint64_t& size) {
  LARGE_INTEGER bytes;
  if (GetFileSizeEx(toHandle(file), &bytes) == FALSE) return false;
  size = static_cast<std::uint64_t>(bytes.QuadPart);
  return true;
}

void closeFile(FileHandle file) { CloseHandle(toHandle(file)); }

bool deleteFile(const char* path) { return DeleteFileA(path) != FALSE; }

std::uint32_t environmentVariable(const char* name, char* into, std::uint32_t capacity) {
  return GetEnvironmentVariableA(name, into, capacity);
}

std::uint32_t windowsDirectory(char* into, std::uint32_t capacity) {
  return GetWindowsDirectoryA(into, capacity);
}

void* allocateBlock(std::size_t bytes, BlockContents contents) {
  const UINT flags = contents == BlockContents::cleared ? GMEM_FIXED | GMEM_ZEROINIT : GMEM_FIXED;
  return GlobalLock(GlobalAlloc(flags, bytes));
}

void releaseBlock(void* block) {
  const HGLOBAL handle = GlobalHandle(block);
  GlobalUnlock(handle);
  GlobalFree(handle);
}

}  // namespace tamrivo::platform
