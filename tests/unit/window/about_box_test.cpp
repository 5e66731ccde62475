#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"
#include "window/main_window.h"

namespace tamrivo {
namespace {

const HWND dialog = reinterpret_cast<HWND>(std::uintptr_t{0xd1a1});

struct Row {
  const char* name;
  UINT message;
  WPARAM wParam;
  INT_PTR expectedResult;
  bool ends;  // with EndDialog(dialog, 1)
  friend std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }
};

class AboutBox : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override { standin::reset(); }
};

TEST_P(AboutBox, HandlesItsMessagesAndEndsWithResultOne) {
  const Row& row = GetParam();
  EXPECT_EQ(aboutDialogProc(dialog, row.message, row.wParam, 0x55), row.expectedResult);
  const std::vector<std::string> ended = {standin::callText("EndDialog", dialog, INT_PTR{1})};
  EXPECT_EQ(standin::calls(), row.ends ? ended : std::vector<std::string>{});
}

// wParam of WM_COMMAND: the control's notification code in the high word.
constexpr WPARAM clicked(WORD id) { return id; }
// The 1 in the high word marks an accelerator, so IDOK, which is 1, arrives as 0x10001. The row
// that uses it shows that the high word must not change the outcome.
constexpr WPARAM fromAccelerator(WORD id) { return WPARAM{1} << 16 | id; }

const Row rows[] = {
    {"InitialisingLetsTheDialogManagerSetTheFocus", WM_INITDIALOG, 0, TRUE, false},
    {"OkButtonOrEnter", WM_COMMAND, clicked(IDOK), TRUE, true},
    {"EscOrCloseBox", WM_COMMAND, clicked(IDCANCEL), TRUE, true},
    {"OkFromAnAccelerator", WM_COMMAND, fromAccelerator(IDOK), TRUE, true},
    {"OtherCommand", WM_COMMAND, clicked(1002), FALSE, false},
    {"OtherMessage", WM_PAINT, 0, FALSE, false},
};

INSTANTIATE_TEST_SUITE_P(Messages, AboutBox, ::testing::ValuesIn(rows),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tamrivo
