// The 3D window as the user meets it: every page of its left panel and its
// tool bar readable and reachable, every button saying what it does.

#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "tests/view3d/view3d_window_env.h"

#include <string>
#include <vector>

namespace gl3d_layout_test {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

class Gl3DLayout : public TView3dWindowTest {};

TEST_F(Gl3DLayout, EveryPageShowsItsControlsWholeAndEveryButtonItsPicture) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  window->D3ViewMenu->Items(0)->Click();
  Application->ProcessMessages();
  Tgl3DForm& view = *gl3DForm;
  ASSERT_TRUE(view.Visible());
  for (int page = 0; page < view.PageControl1->PageCount(); ++page) {
    view.PageControl1->SetActivePageIndex(page);
    Application->ProcessMessages();
    SCOPED_TRACE(view.PageControl1->Pages(page)->Caption().toStdString());
    EXPECT_EQ(Joined(LayoutFaults(view)), "");
    EXPECT_EQ(Joined(ButtonFaults(view)), "");
  }
}

}  // namespace
}  // namespace gl3d_layout_test
