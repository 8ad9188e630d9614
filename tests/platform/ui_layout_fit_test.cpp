// What the toolkit does so that forms built at fixed places fit: tool bars
// that wrap their buttons into rows, wrapping labels that take the height of
// their lines, the room an MDI frame leaves its children; and the test
// support's layout check, which must find each kind of fault it names.

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/std_controls.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace ui_layout_fit_test {

// Builds small forms in code, gives controls fixed bounds and reads back the geometry the toolkit
// settles on: tool bar rows, label heights and the client room of an MDI frame. The last test runs
// LayoutFaults over a table of builders, each putting controls on a fresh form, and compares the
// faults found with the one the table expects. Controls are owned by their form, so freeing the
// form takes them along. Where the layout settles through messages, a test pumps them with
// ProcessMessagesUntil before it measures.
TEST(UiLayoutFit, AToolBarStartsANewRowForAButtonThatWouldPassItsEdge) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  bar->SetBounds(8, 8, 219, 93);
  bar->SetButtonSize(219, 31);
  std::vector<TToolButton*> buttons;
  for (int i = 0; i < 3; ++i) {
    auto* button = new TToolButton(form);
    button->SetParent(bar);
    buttons.push_back(button);
  }
  // One button a row: stacked.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i]->Left(), 0) << i;
    // Tops are 0, 31 and 62, so the third row ends at 93, the bar's full height.
    EXPECT_EQ(buttons[i]->Top(), 31 * i) << i;
    EXPECT_EQ(buttons[i]->Width(), 219) << i;
  }
  // Two a row once the bar is wide enough, and a hidden one leaves no gap.
  bar->SetWidth(450);
  // Two buttons take 438 of the 450 pixels; a third would end at 657, so it opens the second row
  // at 31.
  EXPECT_EQ(buttons[1]->Left(), 219);
  EXPECT_EQ(buttons[1]->Top(), 0);
  EXPECT_EQ(buttons[2]->Left(), 0);
  EXPECT_EQ(buttons[2]->Top(), 31);
  buttons[0]->SetVisible(false);
  EXPECT_EQ(buttons[1]->Left(), 0);
  EXPECT_EQ(buttons[2]->Left(), 219);
  EXPECT_EQ(buttons[2]->Top(), 0);
  form->Free();
}

TEST(UiLayoutFit, AWrappingLabelKeepsItsWidthAndTakesTheHeightOfItsLines) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->SetBounds(0, 0, 700, 300);
  auto* label = new TLabel(form);
  label->SetParent(form);
  label->SetWordWrap(true);
  label->SetCaption(QStringLiteral("This tool applies only to profiles obtained with the measuring wheel"));
  // Measured in the label's own font, so the expected heights hold whatever font the platform
  // supplies.
  const int line = QFontMetrics(label->Widget()->font()).lineSpacing();
  struct TCase {
    int width;
    int lines;  // at least
  };
  // The line counts are lower bounds, since the wrap points depend on the font; at width 80, for
  // instance, the height must reach four line spacings.
  for (const TCase c : {TCase{600, 1}, TCase{209, 2}, TCase{80, 4}}) {
    // The height of 13 is only a request, which AutoSize replaces with what the wrapped text
    // needs; the width is kept.
    label->SetBounds(8, 58, c.width, 13);
    EXPECT_EQ(label->Width(), c.width);
    EXPECT_GE(label->Height(), c.lines * line) << c.width;
    EXPECT_TRUE(LayoutFaults(*form).empty()) << c.width;
  }
  // Without AutoSize the label keeps the height it is given.
  label->SetAutoSize(false);
  label->SetBounds(8, 58, 209, 13);
  EXPECT_EQ(label->Height(), 13);
  form->Free();
}

TEST(UiLayoutFit, AnMdiFramesChildRoomIsWhatItsBarsLeaveAndAMaximisedChildFillsIt) {
  TMdiFrameForm* frame = nullptr;
  Application->CreateForm(frame);
  frame->SetBounds(0, 0, 700, 500);
  auto* bar = new TToolBar(frame);
  bar->SetAlign(alTop);
  bar->SetHeight(70);
  bar->SetParent(frame);
  auto* status = new TStatusBar(frame);
  status->SetParent(frame);
  frame->Show();
  // The area may reach its place only after messages have run, so wait until it starts below the
  // 70 pixel bar. ASSERT ends the test here, as the figures below build on it.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return frame->MdiArea()->y() == 70; }));
  EXPECT_EQ(frame->MDIClientWidth(), frame->ClientWidth());
  EXPECT_EQ(frame->MDIClientHeight(), status->Top() - 70);
  TMdiChildForm* child = nullptr;
  Application->CreateForm(child);
  child->SetWindowState(wsMaximized);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return child->Width() == frame->MDIClientWidth(); }));
  EXPECT_EQ(child->Height(), frame->MDIClientHeight());
  const TRect shown = VisibleRectIn(*child, *frame);
  // The child's client area, inside its frame's bottom edge, ends just above the status bar.
  EXPECT_LE(shown.Bottom, status->Top());
  EXPECT_GE(shown.Bottom, status->Top() - 8);
  // A form that is no MDI frame has no such room.
  auto* plain = TComponent::Create<TForm>(nullptr);
  EXPECT_EQ(plain->MDIClientWidth(), 0);
  EXPECT_EQ(plain->MDIClientHeight(), 0);
  plain->Free();
  frame->Free();
}

// Each fault the check names is found, in the control that has it, and a form
// without it gives no fault.
TEST(UiLayoutFit, TheLayoutCheckFindsEachKindOfFault) {
  struct TCase {
    const char* what;
    std::function<void(TForm&)> build;
    const char* found;  // nullptr: no fault
  };
  // AutoSize is set before caption and bounds, so the case with width 0 gets its width from the
  // text, while the one with AutoSize off keeps the 40 it asks for.
  const auto label = [](TForm& form, const QString& text, bool autoSize, int width) {
    auto* l = new TLabel(&form);
    // Faults are matched by control name, so the control a case is about is named Shown.
    l->SetName(QStringLiteral("Shown"));
    l->SetParent(&form);
    l->SetAutoSize(autoSize);
    l->SetCaption(text);
    l->SetBounds(8, 8, width, 20);
  };
  const auto button = [](TForm& form, int width) {
    auto* b = new TButton(&form);
    b->SetName(QStringLiteral("Shown"));
    b->SetParent(&form);
    b->SetCaption(QStringLiteral("Save NMEI Settings to GPR"));
    b->SetBounds(8, 8, width, 25);
  };
  const TCase cases[] = {
      {"a label sized to its text", [&](TForm& f) { label(f, QStringLiteral("Half of vertical window"), true, 0); },
       nullptr},
      {"a label narrower than its text",
       [&](TForm& f) { label(f, QStringLiteral("Half of vertical window"), false, 40); }, "Shown: text"},
      {"a wide button", [&](TForm& f) { button(f, 260); }, nullptr},
      {"a button narrower than its caption", [&](TForm& f) { button(f, 60); }, "Shown: text"},
      {"an edit narrower than its text",
       [](TForm& f) {
         auto* e = new TEdit(&f);
         e->SetName(QStringLiteral("Shown"));
         e->SetParent(&f);
         e->SetBounds(8, 8, 40, 22);
         e->SetText(QStringLiteral("2026_12_11_"));
       },
       "Shown: text"},
      {"a group box narrower than its title",
       [](TForm& f) {
         auto* g = new TGroupBox(&f);
         g->SetName(QStringLiteral("Shown"));
         g->SetParent(&f);
         g->SetBounds(8, 8, 30, 60);
         g->SetCaption(QStringLiteral("Profile Offset"));
       },
       "Shown: text"},
      {"a control past its parent's edge",
       [](TForm& f) {
         auto* p = new TPanel(&f);
         p->SetName(QStringLiteral("Page"));
         p->SetParent(&f);
         p->SetBounds(0, 0, 242, 200);
         auto* b = new TButton(&f);
         b->SetName(QStringLiteral("Shown"));
         b->SetParent(p);
         // The right edge is 218 + 40 = 258, past the panel's 242 yet inside the form's 300, so
         // only the panel is exceeded.
         b->SetBounds(218, 40, 40, 24);
       },
       "Shown: bounds"},
      {"a control covered by a later one",
       [](TForm& f) {
         auto* below = new TButton(&f);
         below->SetName(QStringLiteral("Shown"));
         below->SetParent(&f);
         below->SetBounds(8, 200, 110, 24);
         auto* above = new TButton(&f);
         above->SetName(QStringLiteral("Above"));
         above->SetParent(&f);
         // Same corner, same height, wider than the first button and made later, so it lies over
         // the whole of it.
         above->SetBounds(8, 200, 200, 24);
       },
       "Shown: covered by"},
      {"a drawing surface under a button",
       [](TForm& f) {
         auto* surface = new TPanel(&f);
         surface->SetName(QStringLiteral("Surface"));
         surface->SetParent(&f);
         // The surface is made first and so lies beneath; a button standing on a panel is an
         // intended overlap and must not be reported.
         surface->SetBounds(0, 0, 200, 200);
         auto* b = new TButton(&f);
         b->SetName(QStringLiteral("Shown"));
         b->SetParent(&f);
         b->SetBounds(8, 8, 100, 24);
       },
       nullptr},
      {"a hidden control covered, past the edge and too narrow",
       [](TForm& f) {
         auto* b = new TButton(&f);
         b->SetName(QStringLiteral("Shown"));
         b->SetParent(&f);
         // Starting at 380 on a form 300 wide puts it outside altogether; only being hidden keeps
         // it from being reported.
         b->SetBounds(380, 8, 20, 24);
         b->SetCaption(QStringLiteral("Zoom Out"));
         b->SetVisible(false);
       },
       nullptr},
  };
  for (const TCase& c : cases) {
    auto* form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 300);
    c.build(*form);
    form->Show();
    const std::vector<std::string> faults = LayoutFaults(*form);
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    if (!c.found) {
      EXPECT_TRUE(faults.empty()) << c.what << ":\n" << all;
    } else {
      // Exactly one fault is asked for, so a case must not set off a second kind by accident; the
      // ASSERT also guards the index below.
      ASSERT_EQ(faults.size(), 1u) << c.what << ":\n" << all;
      // The expected text is matched as a part of the message, so whatever follows it may vary.
      EXPECT_NE(faults[0].find(c.found), std::string::npos) << c.what << ": " << faults[0];
    }
    form->Free();
  }
}

}  // namespace ui_layout_fit_test
