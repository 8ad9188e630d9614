// The window-destroying notification and IsChild: a form that goes tells its
// listeners before its children, each child before its own children.

#include "platform/ui/forms.h"
#include "platform/ui/messages.h"
#include "platform/ui/panels.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui_window_destroying_test {

// Checks IsChild on the live windows first, then frees the form and records, for each notice,
// which window is going and whether the innermost still exists.
TEST(WindowDestroying, ParentsAreToldBeforeTheirChildrenGo) {
  auto* form = new TForm(nullptr);
  auto* outer = new TPanel(form);
  outer->SetParent(form);
  // Owned by the form but parented to the outer panel, so the order of the notices shows that
  // parentage counts and not ownership.
  auto* inner = new TPanel(form);
  inner->SetParent(outer);
  const HWND formWnd = form->Handle(), outerWnd = outer->Handle(), innerWnd = inner->Handle();

  // IsChild reaches through any depth, as form to inner shows, but a window is not its own child
  // and null has none.
  const std::pair<std::pair<HWND, HWND>, bool> cases[] = {
      {{formWnd, innerWnd}, true},  {{formWnd, outerWnd}, true}, {{outerWnd, innerWnd}, true},
      {{innerWnd, formWnd}, false}, {{formWnd, formWnd}, false}, {{nullptr, innerWnd}, false}};
  for (const auto& [pair, expected] : cases) EXPECT_EQ(IsChild(pair.first, pair.second), expected);

  struct TSeen {
    HWND Window;
    bool InnerAlive;
  };
  std::vector<TSeen> seen;
  const int id = AddWindowDestroyingListener([&](HWND wnd) { seen.push_back({wnd, IsWindow(innerWnd)}); });
  form->Free();
  RemoveWindowDestroyingListener(id);

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].Window, formWnd);
  EXPECT_TRUE(seen[0].InnerAlive);
  EXPECT_EQ(seen[1].Window, outerWnd);
  EXPECT_TRUE(seen[1].InnerAlive);
  EXPECT_EQ(seen[2].Window, innerWnd);
  EXPECT_FALSE(IsChild(formWnd, innerWnd)) << "gone windows are nobody's children";
}

TEST(WindowDestroying, AListenerMayRemoveAnotherWhileTheyRun) {
  auto* form = new TForm(nullptr);
  int secondCalls = 0;
  int second = 0;
  // The second id is captured by reference, because it is only known once the next line has run.
  const int first = AddWindowDestroyingListener([&](HWND) { RemoveWindowDestroyingListener(second); });
  second = AddWindowDestroyingListener([&](HWND) { ++secondCalls; });
  form->Free();
  // Only the first listener is left to remove; without this it would stay registered after the
  // test, holding references to its locals.
  RemoveWindowDestroyingListener(first);
  EXPECT_EQ(secondCalls, 0);
}

}  // namespace ui_window_destroying_test
