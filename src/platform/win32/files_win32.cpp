#include <windows.h>

#include "platform/files.h"
#include "platform/wide_text.h"

namespace tamrivo::platform {

namespace {
HANDLE toHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle fromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? noFile : reinterpret_cast<FileHandle>(handle);
}

// The wide calls: an ANSI call would see "?" for every character outside the
// system code page, and find nothing.
FileHandle openFile(const char* path, DWORD access, DWORD sharing, DWORD disposition) {
  return fromHandle(CreateFileW(widened(path).c_str(), access, sharing, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Calls `fetch(buffer, capacity)`, a wide call that returns the length when
// the value fits with its NUL and else the size it needs, and gives the
// environment's and GetWindowsDirectory's convention in UTF-8: the length
// when the value fits `into` with its NUL, else the size it needs (0 when
// the memory is short, as for an unset variable).
template <typename Fetch>
std::uint32_t fetchInUtf8(Fetch fetch, char* into, std::uint32_t capacity) {
  DWORD size = MAX_PATH;
  for (;;) {
    auto* wide = static_cast<wchar_t*>(allocateBlock(size * sizeof(wchar_t)));
    if (wide == nullptr) return 0;
    const DWORD length = fetch(wide, size);
    if (length < size) {
      wide[length] = L'\0';
      const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, into, 0, nullptr, nullptr);
      const bool fits = bytes > 0 && static_cast<std::uint32_t>(bytes) <= capacity;
      if (fits) WideCharToMultiByte(CP_UTF8, 0, wide, -1, into, bytes, nullptr, nullptr);
      releaseBlock(wide);
      return fits ? static_cast<std::uint32_t>(bytes - 1) : static_cast<std::uint32_t>(bytes);
    }
    releaseBlock(wide);
    size = length;
  }
}
}  // namespace

FileHandle openForReading(const char* path) {
  return openFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
}

FileHandle createNewForWriting(const char* path) {
  return openFile(path, GENERIC_WRITE, 0, CREATE_NEW);
}

FileHandle reclaimForWriting(const char* path) {
  return openFile(path, GENERIC_WRITE, 0, TRUNCATE_EXISTING);
}

FileHandle holdFile(const char* path) {
  return openFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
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

bool deleteFile(const char* path) { return DeleteFileW(widened(path).c_str()) != FALSE; }

std::uint32_t environmentVariable(const char* name, char* into, std::uint32_t capacity) {
  const WideText wideName = widened(name);
  // An unset variable comes back empty, and an empty value gives 0 as well.
  return fetchInUtf8(
      [&](LPWSTR buffer, DWORD size) {
        return GetEnvironmentVariableW(wideName.c_str(), buffer, size);
      },
      into, capacity);
}

std::uint32_t windowsDirectory(char* into, std::uint32_t capacity) {
  return fetchInUtf8(GetWindowsDirectoryW, into, capacity);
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
