// Drops files on a window as the shell does when files are dragged onto a
// window that accepts them: a WM_DROPFILES message whose handle is a
// DROPFILES block, the names in UTF-16 after it, each ended by a NUL and the
// list by another. Windows carries a global memory block posted this way
// into the receiving process; Wine does not, so the block is written into
// the receiver's memory here, where its DragQueryFile reads it as it reads
// a fixed global block.
//   drop-files "WINDOW TITLE" FILE...
// Exit 1 with a word on standard error when a step fails.
#include <windows.h>
// DROPFILES needs the types of windows.h first.
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int fail(const char* step) {
  std::fprintf(stderr, "%s failed: %lu\n", step, GetLastError());
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: drop-files TITLE FILE...\n");
    return 2;
  }
  const HWND window = FindWindowW(nullptr, argv[1]);
  if (window == nullptr) {
    std::fprintf(stderr, "no window of that title\n");
    return 1;
  }
  std::wstring names;
  for (int i = 2; i < argc; ++i) names.append(argv[i]).push_back(L'\0');
  names.push_back(L'\0');
  std::vector<char> block(sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  DROPFILES files{};
  files.pFiles = sizeof(DROPFILES);
  files.pt = {10, 10};
  files.fNC = FALSE;
  files.fWide = TRUE;
  std::memcpy(block.data(), &files, sizeof files);
  std::memcpy(block.data() + sizeof files, names.data(), names.size() * sizeof(wchar_t));

  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  const HANDLE receiver = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, id);
  if (receiver == nullptr) return fail("OpenProcess");
  void* there =
      VirtualAllocEx(receiver, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (there == nullptr) return fail("VirtualAllocEx");
  if (!WriteProcessMemory(receiver, there, block.data(), block.size(), nullptr)) {
    return fail("WriteProcessMemory");
  }
  CloseHandle(receiver);
  if (!PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(there), 0)) {
    return fail("PostMessage");
  }
  return 0;
}
