// The simple in-scene controls: groups of buttons and check boxes, a button's
// mouse, keys and focus, an edit's keys and the text it shows, a form's move,
// events and closing, and the classes' registration by name.

#include "engine3d/class_registry.h"
#include "platform/ui/threads.h"
#include "scene3d/gui/gui_controls.h"
#include "scene3d/scene_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gui_buttons_test {

// Creates a control owned by owner and, unless parent is null, hangs it below parent. Positions
// share one coordinate space and are not relative to the parent: a child placed at (120, 100) in a
// form at (100, 50) is hit by a press at (130, 110).
template <class T>
T* Make(TComponent* owner, TGLBaseSceneObject* parent, float x, float y, float w, float h) {
  auto* control = new T(owner);
  control->Position()->SetPoint(x, y, 0);
  control->SetWidth(w);
  control->SetHeight(h);
  if (parent) parent->AddChild(control);
  return control;
}

// Tests send their events to root, a panel covering 400 by 300, which passes them on to the
// control under the pointer or to the focused one. The controls belong to owner, so the raw
// pointers are valid only while it lives.
class GuiButtons : public ::testing::Test {
protected:
  void SetUp() override {
    owner = std::make_unique<TComponent>(nullptr);
    root = Make<TGLPanel>(owner.get(), nullptr, 0, 0, 400, 300);
  }
  std::unique_ptr<TComponent> owner;
  TGLPanel* root = nullptr;
};

TEST_F(GuiButtons, PressingAGroupMemberReleasesTheOtherAndUngroupedButtonsPopUp) {
  auto* panel = Make<TGLPanel>(owner.get(), root, 0, 0, 200, 100);
  auto* first = Make<TGLButton>(owner.get(), panel, 0, 0, 50, 20);
  // The two group members have different parents, so releasing the other one needs a search
  // through the whole tree and not just among siblings.
  auto* second = Make<TGLButton>(owner.get(), root, 100, 0, 50, 20);
  auto* loose = Make<TGLButton>(owner.get(), root, 200, 0, 50, 20);
  first->SetGroup(0);
  second->SetGroup(0);
  std::vector<std::string> clicks;
  first->OnButtonClick = [&](TObject*) { clicks.push_back("first"); };
  second->OnButtonClick = [&](TObject*) { clicks.push_back("second"); };

  root->MouseDown(nullptr, mbLeft, {}, 10, 10);
  root->MouseUp(nullptr, mbLeft, {}, 10, 10);
  EXPECT_TRUE(first->Pressed()) << "a group member stays down after the release";
  root->MouseDown(nullptr, mbLeft, {}, 110, 10);
  EXPECT_TRUE(second->Pressed());
  EXPECT_FALSE(first->Pressed()) << "found below a nested panel";
  // The second button has had no MouseUp yet, so the click event comes with the press and not with
  // the release.
  EXPECT_EQ(clicks, (std::vector<std::string>{"first", "second"}));
  // A left press also gives the button the focus.
  EXPECT_EQ(root->FocusedControl(), second);

  root->MouseDown(nullptr, mbLeft, {}, 210, 10);
  EXPECT_TRUE(loose->Pressed());
  EXPECT_TRUE(second->Pressed()) << "group -1 releases nobody";
  // The release pops up only an ungrouped button; the first button above stayed down after its
  // own.
  root->MouseUp(nullptr, mbLeft, {}, 210, 10);
  EXPECT_FALSE(loose->Pressed());
  // The right button does not press.
  root->MouseDown(nullptr, mbRight, {}, 210, 10);
  EXPECT_FALSE(loose->Pressed());
}

TEST_F(GuiButtons, AllowUpTogglesEachClickAndKeysPressWhileFocusLossReleases) {
  auto* button = Make<TGLButton>(owner.get(), root, 0, 0, 50, 20);
  auto* other = Make<TGLButton>(owner.get(), root, 100, 0, 50, 20);
  button->SetAllowUp(true);
  // With AllowUp set, each press flips the state and the release leaves it alone.
  const bool expected[] = {true, false, true};
  for (bool pressed : expected) {
    root->MouseDown(nullptr, mbLeft, {}, 5, 5);
    root->MouseUp(nullptr, mbLeft, {}, 5, 5);
    EXPECT_EQ(button->Pressed(), pressed);
  }
  button->SetAllowUp(false);
  // The third click left the button down, so it is raised before the keys are tried.
  button->SetPressed(false);
  for (WORD key : {WORD{32}, WORD{13}}) {
    // Each call gets its own variable, so a handler that changes its key affects neither the other
    // call nor the failure message. The keys reach the button because the clicks above gave it the
    // focus.
    WORD down = key, up = key;
    root->KeyDown(nullptr, down, {});
    EXPECT_TRUE(button->Pressed()) << key;
    root->KeyUp(nullptr, up, {});
    EXPECT_FALSE(button->Pressed()) << key;
  }
  WORD letter = 'A';
  root->KeyDown(nullptr, letter, {});
  EXPECT_FALSE(button->Pressed());
  WORD space = 32;
  root->KeyDown(nullptr, space, {});
  ASSERT_TRUE(button->Pressed());
  // The space key is still held at this point. Its release would go to the newly focused control,
  // so losing the focus has to raise the button itself.
  other->SetFocus();
  EXPECT_FALSE(button->Pressed()) << "losing the focus releases an ungrouped button";
}

TEST_F(GuiButtons, CheckBoxesToggleOnAnyButtonAndAJoiningCheckedBoxReleasesItsGroup) {
  auto* a = Make<TGLCheckBox>(owner.get(), root, 0, 0, 20, 20);
  auto* b = Make<TGLCheckBox>(owner.get(), root, 50, 0, 20, 20);
  auto* c = Make<TGLCheckBox>(owner.get(), root, 100, 0, 20, 20);
  int changes = 0;
  a->OnChange = [&](TObject*) { ++changes; };
  // The box toggles on the press alone, with either button; no MouseUp is sent in this test.
  root->MouseDown(nullptr, mbRight, {}, 5, 5);
  EXPECT_TRUE(a->Checked());
  root->MouseDown(nullptr, mbLeft, {}, 5, 5);
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(changes, 2);
  a->SetChecked(false);
  EXPECT_EQ(changes, 2) << "no change, no event";

  a->SetGroup(1);
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_TRUE(a->Checked()) << "b is in no group yet";
  // Joining a group while checked counts as being checked in it: b stays checked and a is
  // released.
  b->SetGroup(1);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  // An unchecked box joins without touching the others; only checking it afterwards releases b.
  c->SetGroup(1);
  c->SetChecked(true);
  EXPECT_FALSE(b->Checked());
  // Being released changes the checked state, not the membership.
  EXPECT_EQ(a->Group(), 1);
}

TEST_F(GuiButtons, ButtonsAndCheckBoxesOfOneGroupReleaseEachOther) {
  auto* box = Make<TGLCheckBox>(owner.get(), root, 0, 0, 20, 20);
  auto* button = Make<TGLButton>(owner.get(), root, 50, 0, 20, 20);
  box->SetGroup(3);
  button->SetGroup(3);
  // Group numbers are shared across control classes, so the release works from box to button and
  // back.
  box->SetChecked(true);
  button->SetPressed(true);
  EXPECT_FALSE(box->Checked());
  box->SetChecked(true);
  EXPECT_FALSE(button->Pressed());
}

// ---- The edit ------------------------------------------------------------------------------

class GuiEdit : public GuiButtons {
protected:
  void SetUp() override {
    GuiButtons::SetUp();
    // The edit covers (0, 0) to (100, 20), so the presses at (5, 5) below hit it.
    edit = Make<TGLEdit>(owner.get(), root, 0, 0, 100, 20);
    edit->SetCaption(QStringLiteral("abc"));
  }
  // Sends a character through KeyPress, the path for text and for character 8, which deletes
  // before the caret. Both helpers go through root, so the edit receives them only while it has
  // the focus.
  void Press(char16_t c) {
    QChar key(c);
    root->KeyPress(nullptr, key);
  }
  // Sends a key code through KeyDown, the path for caret movement and for deleting at the caret.
  void Down(WORD k) { root->KeyDown(nullptr, k, {}); }
  TGLEdit* edit = nullptr;
};

TEST_F(GuiEdit, KeysEditAroundTheOneBasedCaret) {
  // Position 1 stands before the first character and length + 1 behind the last, so "abc" allows 1
  // to 4.
  root->MouseDown(nullptr, mbLeft, {}, 5, 5);
  ASSERT_TRUE(edit->Focused());
  EXPECT_EQ(edit->SelStart(), 4) << "the focus puts the caret at the end";
  Press(8);
  EXPECT_EQ(edit->Caption(), QStringLiteral("ab"));
  EXPECT_EQ(edit->SelStart(), 3);
  Down(36);
  EXPECT_EQ(edit->SelStart(), 1);
  // With the caret at 1 this removes the character behind it, turning "ab" into "b", and the caret
  // stays.
  Down(46);
  EXPECT_EQ(edit->Caption(), QStringLiteral("b"));
  Press(8);
  EXPECT_EQ(edit->Caption(), QStringLiteral("b")) << "no character before the caret";
  // The character goes in at the caret, which then moves behind it: from 1 to 2.
  Press('x');
  EXPECT_EQ(edit->Caption(), QStringLiteral("xb"));
  EXPECT_EQ(edit->SelStart(), 2);
  Press(7);
  EXPECT_EQ(edit->Caption(), QStringLiteral("xb")) << "control characters are not text";

  struct TCase {
    WORD key;
    int32_t selStart;
  };
  // The walk starts at 2 in "xb", whose caret range is 1 to 3. The repeated 39 and 37 check that
  // the caret stops at both ends.
  const TCase moves[] = {{39, 3}, {39, 3}, {37, 2}, {37, 1}, {37, 1}, {35, 3}, {46, 3}};
  for (const TCase& c : moves) {
    Down(c.key);
    EXPECT_EQ(edit->SelStart(), c.selStart) << c.key;
  }
  EXPECT_EQ(edit->Caption(), QStringLiteral("xb")) << "Delete at the end deletes nothing";
}

TEST_F(GuiEdit, AReadOnlyEditIgnoresKeysAndTakesNoFocusFromTheMouse) {
  edit->SetReadOnly(true);
  int keyEvents = 0;
  edit->OnKeyPress = [&](TObject*, QChar&) { ++keyEvents; };
  root->MouseDown(nullptr, mbLeft, {}, 5, 5);
  EXPECT_FALSE(edit->Focused());
  // Focus set from code is still accepted and puts the caret at 4. Without it the keys below would
  // not reach the edit, and the checks would prove nothing.
  edit->SetFocus();
  Press(8);
  Press('z');
  Down(36);
  Down(46);
  EXPECT_EQ(edit->Caption(), QStringLiteral("abc"));
  EXPECT_EQ(edit->SelStart(), 4);
  // The handler is not called either: a read-only edit drops the key before raising its event.
  EXPECT_EQ(keyEvents, 0);
}

// Each character 10 pixels wide.
int32_t TenEach(const QString& s) { return static_cast<int32_t>(s.size()) * 10; }

TEST_F(GuiEdit, TheShownTextIsCutToTheWidthAroundTheCaretAndEmptyWhenNothingFits) {
  struct TCase {
    const char* caption;
    float width;
    bool focused;
    // Matters only in the focused rows, where the caret is shown as '*' and takes up the room of a
    // character.
    int32_t selStart;
    const char* shown;
  };
  // The room is the width less 2. In the last row "ab" and the caret need 30 pixels in a room of
  // 13: n = trunc(3 * 13 / 30) = 1, and the focused n - 1 leaves nothing to show.
  const TCase cases[] = {
      {"abc", 100, false, 1, "abc"},
      {"abc", 100, true, 2, "a*bc"},
      // 6 characters in 40 - 2 pixels: n = trunc(6 * 38 / 60) = 3, which fit.
      {"abcdef", 40, false, 1, "abc"},
      // 7 with the caret: n = trunc(7 * 38 / 70) = 3, focused shows n - 1.
      {"abcdef", 40, true, 2, "*b"},
      {"abcdef", 40, true, 6, "*f"},
      {"abcdef", 40, true, 7, "f*"},
      {"abcdef", 2, false, 1, ""},
      {"abcdef", 1, true, 3, ""},
      // One character is wider than the room.
      {"a", 9, false, 1, ""},
      {"ab", 15, true, 3, ""},
  };
  for (const TCase& c : cases) {
    edit->SetCaption(QString::fromLatin1(c.caption));
    edit->SetWidth(c.width);
    // One edit serves all rows, so the focus left by an earlier row has to be taken away for the
    // unfocused ones.
    if (c.focused)
      edit->SetFocus();
    else
      root->SetFocusedControl(nullptr);
    // Must come after SetFocus, because gaining the focus puts the caret at the end of the text.
    edit->SetSelStart(c.selStart);
    // The width measure is passed in, so the result depends on TenEach and not on a font.
    EXPECT_EQ(edit->VisibleText(TenEach).toStdString(), c.shown)
        << c.caption << " width " << c.width << " focused " << c.focused;
  }
}

// ---- The form ------------------------------------------------------------------------------

class GuiForm : public GuiButtons {
protected:
  void SetUp() override {
    GuiButtons::SetUp();
    // The form spans (100, 50) to (300, 200), and the button lies inside it at (120, 100) to (160,
    // 120).
    form = Make<TGLForm>(owner.get(), root, 100, 50, 200, 150);
    child = Make<TGLButton>(owner.get(), form, 120, 100, 40, 20);
  }
  TGLForm* form = nullptr;
  TGLButton* child = nullptr;
};

TEST_F(GuiForm, WithoutASkinThereIsNoTitleBarToDrag) {
  // The top region ends at 0 until a skin is drawn: every press is below it.
  std::vector<std::string> seen;
  form->OnMouseDown = [&](TObject*, TGLMouseButton, TShiftState, int, int) { seen.push_back("down"); };
  // The press is 5 pixels below the form's top edge; with a title bar of 20 pixels the same press
  // starts a drag.
  root->MouseDown(nullptr, mbLeft, {}, 110, 55);
  EXPECT_FALSE(form->Moving());
  EXPECT_EQ(seen, std::vector<std::string>{"down"});
}

// A form whose title bar is the top 20 pixels, as a drawn skin leaves it.
class TTitledForm : public TGLForm {
public:
  // No skin is drawn in these tests, so the bottom of the top region is set by hand.
  explicit TTitledForm(TComponent* AOwner) : TGLForm(AOwner) { FRenderStatus[GLAlTop].Y2 = 20; }
};

class GuiTitledForm : public GuiButtons {
protected:
  void SetUp() override {
    GuiButtons::SetUp();
    form = Make<TTitledForm>(owner.get(), root, 100, 50, 200, 150);
    child = Make<TGLButton>(owner.get(), form, 120, 100, 40, 20);
  }
  TTitledForm* form = nullptr;
  TGLButton* child = nullptr;
};

TEST_F(GuiTitledForm, ATitleBarDragMovesTheFormAndItsChildrenThroughOnMoving) {
  std::vector<std::string> moves;
  // Called for each move with the proposed corner, passed by reference so that the handler can
  // change it.
  form->OnMoving = [&](TGLForm*, float& left, float& top) {
    moves.push_back(std::to_string(static_cast<int>(left)) + "," + std::to_string(static_cast<int>(top)));
  };
  root->MouseDown(nullptr, mbLeft, {}, 110, 55);
  ASSERT_TRUE(form->Moving());
  // During a drag the form is the root's active control, and the release clears it again.
  EXPECT_EQ(root->ActiveControl(), form);
  // The pointer leaves the form and the root on the way: the move goes on.
  root->MouseMove(nullptr, {}, 118, 57);
  form->MouseMove(nullptr, {}, 125, 60);
  EXPECT_EQ(form->Position()->X(), 100) << "moves wait for DoChanges";
  // Applies the last proposed position. The pointer went from (110, 55) to (125, 60), so the form
  // moves by (15, 5), and the button moves by the same amount to (135, 105).
  form->DoChanges();
  EXPECT_EQ(form->Position()->X(), 115);
  EXPECT_EQ(form->Position()->Y(), 55);
  EXPECT_EQ(child->Position()->X(), 135);
  EXPECT_EQ(child->Position()->Y(), 105);
  EXPECT_EQ(moves, (std::vector<std::string>{"108,52", "115,55"}));
  root->MouseUp(nullptr, mbLeft, {}, 125, 60);
  EXPECT_FALSE(form->Moving());
  EXPECT_EQ(root->ActiveControl(), nullptr);

  // OnMoving may hold the form where it is.
  form->OnMoving = [](TGLForm* f, float& left, float& top) {
    left = f->Position()->X();
    top = f->Position()->Y();
  };
  // The form now stands at (115, 55), so this press is again 5 pixels below its top edge.
  root->MouseDown(nullptr, mbLeft, {}, 120, 60);
  root->MouseMove(nullptr, {}, 150, 90);
  root->MouseUp(nullptr, mbLeft, {}, 150, 90);
  // The handler put the current position back as the proposal, so there is nothing to apply.
  form->DoChanges();
  EXPECT_EQ(form->Position()->X(), 115);
  EXPECT_EQ(form->Position()->Y(), 55);
}

TEST_F(GuiTitledForm, OnCanMoveCanRefuseAndEventsBelowTheTitleBarReachTheForm) {
  form->OnCanMove = [](TGLForm*, bool& can) { can = false; };
  std::vector<std::string> seen;
  form->OnMouseDown = [&](TObject*, TGLMouseButton, TShiftState, int, int Y) {
    seen.push_back("down " + std::to_string(Y));
  };
  form->OnMouseMove = [&](TObject*, TShiftState, int, int Y) { seen.push_back("move " + std::to_string(Y)); };
  form->OnMouseUp = [&](TObject*, TGLMouseButton, TShiftState, int, int Y) {
    seen.push_back("up " + std::to_string(Y));
  };
  // The refused press starts no drag and is not reported to OnMouseDown either: the first entry
  // seen later is "down 70".
  root->MouseDown(nullptr, mbLeft, {}, 110, 55);
  EXPECT_FALSE(form->Moving());
  EXPECT_EQ(root->ActiveControl(), nullptr);
  // Presses count from the title bar's bottom (20), moves and releases from 27.
  for (int y : {19, 20, 26, 27}) {
    // x = 250 lies to the right of the child button, so the events reach the form itself.
    root->MouseDown(nullptr, mbRight, {}, 250, 50 + y);
    root->MouseMove(nullptr, {}, 250, 50 + y);
    root->MouseUp(nullptr, mbRight, {}, 250, 50 + y);
  }
  root->MouseDown(nullptr, mbLeft, {}, 250, 50 + 19);
  // Handlers get the pointer position as it was sent to root, so the row 20 pixels into the form
  // reports 50 + 20 = 70. The final left press at 69 is in the title bar and adds nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"down 70", "down 76", "down 77", "move 77", "up 77"}));
}

TEST_F(GuiForm, CloseHidesIgnoresOrFreesAsOnCanCloseSays) {
  std::vector<std::string> seen;
  form->OnHide = [&](TGLForm*) { seen.push_back("hide"); };
  form->OnShow = [&](TGLForm*) { seen.push_back("show"); };
  // Without an OnCanClose handler, closing hides the form. The child is then no longer visible
  // through its parents.
  form->Close();
  EXPECT_FALSE(form->GetVisible());
  EXPECT_FALSE(child->RecursiveVisible());
  form->SetVisible(true);
  EXPECT_EQ(seen, (std::vector<std::string>{"hide", "show"}));

  form->OnCanClose = [](TGLForm*, TGLFormCloseOptions& c) { c = co_Ignore; };
  // With co_Ignore the form stays visible.
  form->Close();
  EXPECT_TRUE(form->GetVisible());
}

TEST_F(GuiForm, DestroyFromItsOwnButtonFreesTheFormAfterTheHandlerReturned) {
  form->OnCanClose = [](TGLForm*, TGLFormCloseOptions& c) { c = co_Destroy; };
  bool handlerEnded = false;
  // The handler runs inside the button that the form contains. Freeing the form at once would
  // destroy the button in the middle of its own call, so Close only queues the freeing.
  child->OnButtonClick = [&](TObject*) {
    form->Close();
    // The form and the button are still whole here.
    child->SetCaption(QStringLiteral("closing"));
    handlerEnded = true;
  };
  root->MouseDown(nullptr, mbLeft, {}, 130, 110);
  root->MouseUp(nullptr, mbLeft, {}, 130, 110);
  EXPECT_TRUE(handlerEnded);
  // The form is still a child after the whole click, because the queue has not run yet.
  ASSERT_EQ(root->Count(), 1);
  // Twice asked, freed once.
  form->Close();
  // Runs the queued freeing. It also has to clear the root's focus, which the click had given to
  // the button that is now gone.
  CheckSynchronize();
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(root->FocusedControl(), nullptr);
  // False means that no work was waiting, so the second Close left no further request behind.
  EXPECT_FALSE(CheckSynchronize());
}

TEST_F(GuiForm, AFormFreedBeforeTheQueueRunsIsNotFreedAgain) {
  form->OnCanClose = [](TGLForm*, TGLFormCloseOptions& c) { c = co_Destroy; };
  form->Close();
  // The request is still queued here. Deleting the form must withdraw it, or the queue would later
  // work on a freed object.
  delete form;
  EXPECT_FALSE(CheckSynchronize());
  EXPECT_EQ(root->Count(), 0);
}

TEST(GuiControlClasses, TheControlsAndTheirBaseAreFoundByName) {
  GuiConcreteControlsUnitInitialization();
  for (const char* name : {"TGLCheckBox", "TGLButton", "TGLEdit", "TGLLabel", "TGLAdvancedLabel", "TGLForm",
                           "TGLScrollbar", "TGLStringGrid", "TGLPopupMenu", "TGLCustomControl", "TGLPanel",
                           "TGLBaseControl"}) {
    // The lookup gives a general class object; the cast checks that it is a scene object class,
    // which is needed for Create.
    const auto* found = dynamic_cast<const TGLSceneObjectClass*>(FindSceneClass(QString::fromLatin1(name)));
    ASSERT_NE(found, nullptr) << name;
    // Both lookups must return the same class object, not two with equal names.
    EXPECT_EQ(GetClass(QString::fromLatin1(name)), found) << name;
    // Created without an owner, so the unique_ptr is the one to free it.
    std::unique_ptr<TGLBaseSceneObject> made(found->Create(nullptr));
    EXPECT_EQ(made->ClassType().ClassName(), QString::fromLatin1(name));
  }
  // The layout, which forms name as a component of their own.
  EXPECT_EQ(GetClass(QStringLiteral("TGLGuiLayout")), &TGLGuiLayout::StaticClass());
}

}  // namespace gui_buttons_test
