// What the screen holds of the main window after its radargram windows come
// and change size: the same as a fresh paint, with no strip of the background
// or of an old frame left where a window's panel was laid out again.

#include "acquisition/main_form.h"
#include "platform/ui/application.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace window_repaint_test {

// Where the screen, once the pending paints are done, still differs from a
// fresh paint of the main window; empty when nothing stale is left.
std::string FirstStalePixel() {
  std::string where;
  ProcessMessagesUntil(
      [&] {
        const TShownPixels screen = ScreenPixels(*MainWindow), fresh = ShownPixels(*MainWindow);
        where.clear();
        if (screen.Width != fresh.Width || screen.Height != fresh.Height) {
          where = "the pictures differ in size";
          return false;
        }
        for (qsizetype i = 0; i + 3 < screen.Pixels.size(); i += 4)
          if (std::memcmp(screen.Pixels.constData() + i, fresh.Pixels.constData() + i, 4) != 0) {
            where = "pixel (" + std::to_string(i / 4 % screen.Width) + ", " + std::to_string(i / 4 / screen.Width) + ")";
            return false;
          }
        return true;
      });
  return where;
}

class WindowRepaint : public TMainWindowTest {};

TEST_F(WindowRepaint, NewWindowsAndAGrowingMainWindowLeaveNoStaleStrip) {
  MainWindow->Show();
  MainWindow->SetBounds(0, 0, 800, 500);
  Application->ProcessMessages();
  MainWindow->CreateActionExecute();
  ASSERT_NE(MainWindow->ActiveRadargramWindow(), nullptr);
  EXPECT_EQ(FirstStalePixel(), "") << "a new window";
  for (const auto& [width, height] : {std::pair{1000, 650}, std::pair{1200, 850}}) {
    MainWindow->SetBounds(0, 0, width, height);
    EXPECT_EQ(FirstStalePixel(), "") << "the main window grown to " << width << " x " << height;
  }
  MainWindow->CreateActionExecute();
  EXPECT_EQ(FirstStalePixel(), "") << "the next new window";
}

}  // namespace window_repaint_test
