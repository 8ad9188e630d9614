// The 3D window as the user meets it: every page of its left panel and its
// tool bar readable and reachable, every button saying what it does.

#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "tests/plan/project_form_probe.h"
#include "tests/view3d/view3d_user.h"

#include <string>
#include <vector>

namespace gl3d_layout_test {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

class Gl3DLayout : public TView3dUserTest {};

TEST_F(Gl3DLayout, EveryPageShowsItsControlsWholeAndEveryButtonItsPicture) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  FormProbe(*window).D3ViewMenu->Items(0)->Click();
  Application->ProcessMessages();
  TForm& view = View();
  ASSERT_TRUE(view.Visible());
  auto& pages = Control<TPageControl>("PageControl1");
  for (int page = 0; page < pages.PageCount(); ++page) {
    pages.SetActivePageIndex(page);
    Application->ProcessMessages();
    SCOPED_TRACE(pages.Pages(page)->Caption().toStdString());
    EXPECT_EQ(Joined(LayoutFaults(view)), "");
    EXPECT_EQ(Joined(ButtonFaults(view)), "");
  }
}

}  // namespace
}  // namespace gl3d_layout_test
