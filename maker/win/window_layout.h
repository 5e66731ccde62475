#pragma once
// The maker's window as it is resized: which controls move or grow with
// it, the smallest size (the one the dialog is drawn at), and the size kept
// from one run to the next.
#include <windows.h>

#include <span>
#include <vector>

namespace tamrivo::maker {

// How one edge pair of a control follows the window: it stays, moves by
// what the window gained, or grows by it.
struct Anchor {
  enum Follow { stay, move, grow };
  int id;
  Follow across;
  Follow down;
};

class WindowLayout {
 public:
  // Takes the controls' places at the window's first size, its smallest.
  void take(HWND dialog, std::span<const Anchor> anchors);
  void follow(HWND dialog) const;
  void limit(MINMAXINFO& limits) const;

 private:
  struct Placed {
    Anchor anchor;
    RECT rect;  // in the first client area
  };
  std::vector<Placed> placed_;
  SIZE client_{};
  SIZE window_{};
};

// The window's size and whether it is maximised, kept for the user in the
// registry (HKEY_CURRENT_USER\Software\Tamrivo\Tamrivo Maker).
void saveWindowSize(HWND dialog);
// Gives the window the size kept from the last run; the show command
// that brings back a maximised window.
int restoredShowCommand(HWND dialog, int showCommand);

}  // namespace tamrivo::maker
