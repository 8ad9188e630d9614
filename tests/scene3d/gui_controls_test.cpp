// The in-scene control base: pixel placement and visibility, the mouse's hit
// test and routing (capture, children last to first, enter and leave), keys
// and the Tab order, deferred moves, the look's setters, and the drawing frame
// on the recording GL table (what it pushes and pops, render blocking from
// inside a render, a failing drawing's message box).

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/graphics.h"
#include "platform/ui/message_boxes.h"
#include "scene3d/bitmap_font.h"
#include "scene3d/gui/gui_controls_base.h"
#include "scene3d/gui/gui_layout.h"
#include "scene3d/scene_classes.h"
#include "scene3d/windows_bitmap_font.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace gui_controls_test {

using engine_test_support::TRecordingContext;

std::array<float, 16> Flat(const TMatrix4f& m) {
  std::array<float, 16> out{};
  int i = 0;
  for (const TVector4f* row : {&m.X, &m.Y, &m.Z, &m.W})
    for (float v : {row->X, row->Y, row->Z, row->W}) out[static_cast<size_t>(i++)] = v;
  return out;
}

// A panel that writes its events, with its label, into a shared journal.
TGLPanel* MakePanel(TComponent* owner, TGLBaseSceneObject* parent, std::vector<std::string>& journal,
                    const std::string& label, float x, float y, float w, float h) {
  auto* panel = new TGLPanel(owner);
  panel->Position()->SetPoint(x, y, 0);
  panel->SetWidth(w);
  panel->SetHeight(h);
  if (parent) parent->AddChild(panel);
  panel->OnMouseDown = [&journal, label](TObject*, TGLMouseButton, TShiftState, int X, int Y) {
    journal.push_back(label + " down " + std::to_string(X) + "," + std::to_string(Y));
  };
  panel->OnMouseUp = [&journal, label](TObject*, TGLMouseButton, TShiftState, int, int) {
    journal.push_back(label + " up");
  };
  panel->OnMouseMove = [&journal, label](TObject*, TShiftState, int, int) { journal.push_back(label + " move"); };
  panel->OnMouseEnter = [&journal, label](TObject*) { journal.push_back(label + " enter"); };
  panel->OnMouseLeave = [&journal, label](TObject*) { journal.push_back(label + " leave"); };
  return panel;
}

class GuiControls : public ::testing::Test {
protected:
  void SetUp() override { owner = std::make_unique<TComponent>(nullptr); }
  std::unique_ptr<TComponent> owner;
  std::vector<std::string> journal;
};

TEST_F(GuiControls, TheHitTestCoversPositionToPositionPlusSizeAndTheQueryHasTheLastWord) {
  TGLPanel* panel = MakePanel(owner.get(), nullptr, journal, "p", 10, 20, 50, 50);
  struct TCase {
    int x, y;
    bool taken;
  };
  const TCase cases[] = {{10, 20, true}, {59, 69, true}, {60, 20, false}, {10, 70, false}, {9, 20, false},
                         {10, 19, false}};
  for (const TCase& c : cases)
    EXPECT_EQ(panel->MouseDown(nullptr, mbLeft, {}, c.x, c.y), c.taken) << c.x << "," << c.y;
  EXPECT_EQ(journal, (std::vector<std::string>{"p down 10,20", "p down 59,69"}));

  // A query may widen the control's reach or hide it from the mouse.
  std::vector<TGLMouseAction> asked;
  panel->OnAcceptMouseQuery = [&asked](TGLBaseControl*, TShiftState, TGLMouseAction action, TGLMouseButton, int X,
                                       int, bool& accept) {
    asked.push_back(action);
    accept = X >= 100;
  };
  EXPECT_TRUE(panel->MouseUp(nullptr, mbLeft, {}, 500, 500));
  EXPECT_FALSE(panel->MouseMove(nullptr, {}, 20, 30));
  EXPECT_EQ(asked, (std::vector<TGLMouseAction>{ma_mouseup, ma_mousemove}));
  // A hidden control takes nothing by itself.
  panel->OnAcceptMouseQuery = nullptr;
  panel->SetVisible(false);
  EXPECT_FALSE(panel->MouseDown(nullptr, mbLeft, {}, 20, 30));
}

TEST_F(GuiControls, ChildrenAreOfferedEventsLastToFirstAndTheActiveControlFirstEvenOutsideItself) {
  TGLPanel* root = MakePanel(owner.get(), nullptr, journal, "root", 0, 0, 200, 200);
  MakePanel(owner.get(), root, journal, "a", 10, 10, 50, 50);
  TGLPanel* b = MakePanel(owner.get(), root, journal, "b", 30, 30, 50, 50);
  // The overlap goes to the last child.
  root->MouseDown(nullptr, mbLeft, {}, 40, 40);
  root->MouseDown(nullptr, mbLeft, {}, 15, 15);
  root->MouseDown(nullptr, mbLeft, {}, 150, 150);
  EXPECT_EQ(journal, (std::vector<std::string>{"b down 40,40", "a down 15,15", "root down 150,150"}));

  // Capture: b answers for the whole root area, even over a.
  journal.clear();
  root->SetActiveControl(b);
  b->OnAcceptMouseQuery = [](TGLBaseControl*, TShiftState, TGLMouseAction, TGLMouseButton, int, int,
                             bool& accept) { accept = true; };
  root->MouseDown(nullptr, mbLeft, {}, 15, 15);
  root->MouseUp(nullptr, mbLeft, {}, 150, 150);
  EXPECT_EQ(journal, (std::vector<std::string>{"b down 15,15", "b up"}));

  // KeepMouseEvents keeps them at the root.
  journal.clear();
  root->SetKeepMouseEvents(true);
  root->MouseDown(nullptr, mbLeft, {}, 40, 40);
  EXPECT_EQ(journal, (std::vector<std::string>{"root down 40,40"}));
}

TEST_F(GuiControls, MovesEnterAndLeaveChildrenInOrder) {
  TGLPanel* root = MakePanel(owner.get(), nullptr, journal, "root", 0, 0, 200, 200);
  TGLPanel* a = MakePanel(owner.get(), root, journal, "a", 10, 10, 50, 50);
  MakePanel(owner.get(), a, journal, "inner", 20, 20, 10, 10);
  MakePanel(owner.get(), root, journal, "b", 100, 100, 50, 50);
  struct TStep {
    int x, y;
    std::vector<std::string> seen;
  };
  const std::vector<TStep> steps{
      {15, 15, {"a move", "a enter"}},
      {25, 25, {"inner move", "inner enter"}},
      {16, 16, {"inner leave", "a move"}},
      {25, 25, {"inner move", "inner enter"}},
      // Straight from inner to b: a's entered control leaves first, then a.
      {120, 120, {"b move", "inner leave", "a leave", "b enter"}},
      {190, 190, {"b leave", "root move"}},
  };
  for (const TStep& step : steps) {
    journal.clear();
    EXPECT_TRUE(root->MouseMove(nullptr, {}, step.x, step.y));
    EXPECT_EQ(journal, step.seen) << step.x << "," << step.y;
  }
  EXPECT_EQ(root->EnteredControl(), nullptr);
}

// A row of focus controls under a root panel; a nested panel holds two more.
class GuiFocus : public GuiControls {
protected:
  void SetUp() override {
    GuiControls::SetUp();
    root = MakePanel(owner.get(), nullptr, journal, "root", 0, 0, 300, 300);
    a = AddFocus(root, "a");
    nested = MakePanel(owner.get(), root, journal, "nested", 0, 0, 100, 100);
    b = AddFocus(nested, "b");
    c = AddFocus(nested, "c");
    d = AddFocus(root, "d");
  }
  TGLFocusControl* AddFocus(TGLBaseSceneObject* parent, const std::string& label) {
    auto* control = new TGLFocusControl(owner.get());
    control->SetName(QString::fromStdString(label));
    parent->AddChild(control);
    return control;
  }
  std::string Focused() const {
    TGLFocusControl* f = root->FocusedControl();
    if (f == nullptr) return "none";
    std::string flags;
    for (TGLFocusControl* each : {a, b, c, d})
      if (each->Focused()) flags += each->Name().toStdString();
    return f->Name().toStdString() + "/" + flags;
  }

  TGLPanel* root = nullptr;
  TGLPanel* nested = nullptr;
  TGLFocusControl *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(GuiFocus, TabKeysEachMoveTheFocusOneStepThroughNestedPanelsAndWrapOnce) {
  a->SetFocus();
  EXPECT_EQ(Focused(), "a/a");
  EXPECT_EQ(b->RootControl(), root);
  // Tab searches backwards through the tree: from a, past the start, to the
  // last child d; then into the nested panel from its end.
  std::vector<std::string> seen;
  std::vector<std::string> keys;
  for (TGLFocusControl* each : {a, b, c, d}) {
    each->OnKeyDown = [&keys, each](TObject*, WORD& key, TShiftState) {
      keys.push_back(each->Name().toStdString() + " down " + std::to_string(key));
    };
  }
  WORD tab = kGuiTabKey;
  QChar tabChar(kGuiTabKey);
  root->KeyDown(nullptr, tab, {});
  seen.push_back(Focused());
  root->KeyPress(nullptr, tabChar);
  seen.push_back(Focused());
  root->KeyUp(nullptr, tab, {});
  seen.push_back(Focused());
  root->KeyDown(nullptr, tab, {});
  seen.push_back(Focused());
  EXPECT_EQ(seen, (std::vector<std::string>{"d/d", "c/c", "b/b", "a/a"}));
  EXPECT_EQ(keys, (std::vector<std::string>{"a down 9", "b down 9"}));

  // Shift+Tab goes forwards.
  root->KeyDown(nullptr, tab, TShiftState{ssShift});
  EXPECT_EQ(Focused(), "b/b");
  // A key-press uses the shift state of the focused control's last key-down
  // or key-up: here a Shift key released over b.
  WORD shiftKey = 16;
  root->KeyUp(nullptr, shiftKey, TShiftState{ssShift});
  EXPECT_EQ(Focused(), "b/b");
  root->KeyPress(nullptr, tabChar);
  EXPECT_EQ(Focused(), "c/c");
  // Another key moves nothing.
  WORD other = 'A';
  root->KeyDown(nullptr, other, {});
  EXPECT_EQ(Focused(), "c/c");
}

TEST_F(GuiFocus, HiddenControlsAreSkippedAndAHiddenFocusedControlGivesTheFocusAway) {
  nested->SetVisible(false);
  EXPECT_FALSE(b->RecursiveVisible());
  d->SetFocus();
  WORD tab = kGuiTabKey;
  root->KeyDown(nullptr, tab, {});
  EXPECT_EQ(Focused(), "a/a");
  // The only shown one wraps back to itself.
  a->SetVisible(false);
  EXPECT_EQ(Focused(), "d/d");
  d->SetVisible(false);
  EXPECT_EQ(Focused(), "none");
  // Shown again, the nested panel's controls are reachable.
  nested->SetVisible(true);
  EXPECT_TRUE(c->RecursiveVisible());
  b->SetFocus();
  root->KeyDown(nullptr, tab, TShiftState{ssShift});
  EXPECT_EQ(Focused(), "c/c");
  // A freed focused control leaves the root without a focus.
  delete c;
  EXPECT_EQ(root->FocusedControl(), nullptr);
}

TEST_F(GuiControls, LeftAndTopAreRelativeToTheGuiParentAndMoveTheSubtree) {
  TGLPanel* root = MakePanel(owner.get(), nullptr, journal, "root", 100, 50, 200, 200);
  TGLPanel* child = MakePanel(owner.get(), root, journal, "child", 110, 70, 20, 20);
  TGLPanel* grandchild = MakePanel(owner.get(), child, journal, "grandchild", 115, 75, 5, 5);
  EXPECT_EQ(child->Left(), 10);
  EXPECT_EQ(child->Top(), 20);
  root->SetLeft(130);
  root->SetTop(40);
  EXPECT_EQ(child->Position()->X(), 140);
  EXPECT_EQ(child->Position()->Y(), 60);
  EXPECT_EQ(grandchild->Position()->X(), 145);
  EXPECT_EQ(grandchild->Position()->Y(), 65);
  EXPECT_EQ(child->Left(), 10);
  child->SetLeft(0);
  EXPECT_EQ(child->Position()->X(), 130);
  EXPECT_EQ(grandchild->Position()->X(), 135);
}

TEST_F(GuiControls, VisibilityFollowsEveryGuiAncestor) {
  TGLPanel* root = MakePanel(owner.get(), nullptr, journal, "root", 0, 0, 10, 10);
  TGLPanel* child = MakePanel(owner.get(), root, journal, "child", 0, 0, 10, 10);
  child->SetVisible(false);
  root->SetVisible(false);
  child->SetVisible(true);
  EXPECT_FALSE(child->RecursiveVisible());
  root->SetVisible(true);
  EXPECT_TRUE(child->RecursiveVisible());
  // A child added under a hidden parent is hidden with it.
  root->SetVisible(false);
  TGLPanel* late = MakePanel(owner.get(), root, journal, "late", 0, 0, 10, 10);
  EXPECT_FALSE(late->RecursiveVisible());
  root->SetVisible(true);
  EXPECT_TRUE(late->RecursiveVisible());
}

TEST_F(GuiControls, DefaultsAndClampedAlpha) {
  TGLPanel panel(nullptr);
  EXPECT_EQ(panel.Width(), 50);
  EXPECT_EQ(panel.Height(), 50);
  EXPECT_EQ(panel.AlphaChannel(), 1);
  EXPECT_TRUE(panel.ReBuildGui());
  EXPECT_FALSE(panel.GUIRedraw());
  struct TCase {
    float set, stored;
  };
  for (const TCase& c : {TCase{1.5f, 1}, TCase{-0.5f, 0}, TCase{0.25f, 0.25f}}) {
    panel.SetAlphaChannel(c.set);
    EXPECT_EQ(panel.AlphaChannel(), c.stored) << c.set;
  }
}

TEST_F(GuiControls, MovesWaitForDoChangesUnlessRedrawnAtOnce) {
  TGLPanel* root = MakePanel(owner.get(), nullptr, journal, "root", 10, 20, 100, 100);
  TGLPanel* child = MakePanel(owner.get(), root, journal, "child", 15, 25, 10, 10);
  root->MoveGUI(5, 0);
  EXPECT_EQ(root->Position()->X(), 10);
  EXPECT_TRUE(root->GUIRedraw());
  root->DoChanges();
  EXPECT_EQ(root->Position()->X(), 15);
  EXPECT_EQ(child->Position()->X(), 20);
  EXPECT_EQ(root->MoveX(), 0);

  root->SetRedrawAtOnce(true);
  root->PlaceGUI(40, 30);
  EXPECT_EQ(root->Position()->X(), 40);
  EXPECT_EQ(root->Position()->Y(), 30);
  EXPECT_EQ(child->Position()->X(), 45);
  EXPECT_EQ(child->Position()->Y(), 35);

  // With DoChangesOnProgress a progress step applies the pending move.
  root->SetRedrawAtOnce(false);
  root->SetDoChangesOnProgress(true);
  root->MoveGUI(0, 10);
  root->DoProgress(TProgressTimes{0.1, 1});
  EXPECT_EQ(root->Position()->Y(), 40);
}

TEST_F(GuiControls, AutosizeAddsTheLargestColumnsAndRows) {
  TGLGuiLayout layout(nullptr);
  TGLGuiComponent* skin = layout.GuiComponents()->Add();
  skin->SetName(QStringLiteral("Skin"));
  auto add = [skin](float w, float h, float scale, TGUIAlignments align) {
    TGLGuiElement* e = skin->Elements()->Add();
    e->BottomRight()->SetPoint2D(w, h);
    e->Scale()->SetPoint2D(scale, scale);
    e->SetAlign(align);
  };
  add(4, 3, 1, GLAlTopLeft);
  add(6, 2, 1, GLAlLeft);
  add(10, 7, 2, GLAlCenter);
  add(5, 5, 1, GLAlBottomRight);
  add(100, 100, 1, GLAlBorder);
  TGLPanel panel(nullptr);
  panel.SetGuiLayoutName(QStringLiteral("Skin"));
  panel.SetGuiLayout(&layout);
  panel.SetAutosize(true);
  EXPECT_EQ(panel.Width(), 6 + 20 + 5);
  EXPECT_EQ(panel.Height(), 3 + 14 + 5);
}

TEST_F(GuiControls, AFontIsAdoptedFromTheLayoutAndForgottenWhenFreed) {
  TGLGuiLayout layout(nullptr);
  auto font = std::make_unique<TGLBitmapFont>(nullptr);
  font->SetCharHeight(11);
  TGLBaseTextControl text(nullptr);
  text.SetGuiLayout(&layout);
  // Neither the control nor its layout has a font: no text.
  EXPECT_EQ(text.TextHeight(), -1);
  layout.SetBitmapFont(font.get());
  EXPECT_EQ(text.OwnBitmapFont(), nullptr);
  EXPECT_EQ(text.TextHeight(), 11);
  EXPECT_EQ(text.OwnBitmapFont(), font.get());
  ASSERT_EQ(font->Users().size(), 1u);
  EXPECT_EQ(font->Users()[0], &text);
  font.reset();
  EXPECT_EQ(text.OwnBitmapFont(), nullptr);
  EXPECT_EQ(layout.BitmapFont(), nullptr);
  EXPECT_EQ(text.TextHeight(), -1);

  // A font rasterised by the toolkit answers its font's height, whatever
  // its sign.
  TGLWindowsBitmapFont windowsFont(nullptr);
  TFont face;
  face.SetHeight(-13);
  windowsFont.SetFont(&face);
  text.SetBitmapFont(&windowsFont);
  EXPECT_EQ(text.TextHeight(), 13);
  text.SetBitmapFont(nullptr);

  text.SetDefaultColor(0x0000FF);
  EXPECT_EQ(text.DefaultColorVector().X, 1);
  EXPECT_EQ(text.DefaultColorVector().Z, 0);
  EXPECT_EQ(text.DefaultColorVector().W, 1);
  EXPECT_EQ(text.DefaultColor(), static_cast<TColor>(0x0000FF));
}

// ---- The drawing frame on the recording table -----------------------------------------

// A control whose drawing runs a step of the test.
class TScriptedControl : public TGLBaseControl {
public:
  using TGLBaseControl::TGLBaseControl;
  void InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) override {
    ++Draws;
    if (Step) Step();
    TGLBaseControl::InternalRender(rci, renderSelf, renderChildren);
  }
  std::function<void()> Step;
  int Draws = 0;
};

class GuiFrame : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    StartRecordingContext();
    rci.viewPortSize = TGLSize{200, 100};
    rci.renderDPI = 96;
    layout = std::make_unique<TGLGuiLayout>(nullptr);
    TGLGuiComponent* skin = layout->GuiComponents()->Add();
    skin->SetName(QStringLiteral("Skin"));
    TGLGuiElement* centre = skin->Elements()->Add();
    centre->BottomRight()->SetPoint2D(4, 4);
    centre->SetAlign(GLAlCenter);
    control = std::make_unique<TScriptedControl>(nullptr);
    control->Position()->SetPoint(10, 20, 0);
    control->SetWidth(40);
    control->SetHeight(20);
    control->SetGuiLayoutName(QStringLiteral("Skin"));
    control->SetGuiLayout(layout.get());
  }
  void TearDown() override {
    control.reset();
    layout.reset();
    StopRecordingContext();
  }
  void Render() { control->DoRender(rci, true, true); }

  std::unique_ptr<TGLGuiLayout> layout;
  std::unique_ptr<TScriptedControl> control;
};

TEST_F(GuiFrame, TheFrameMapsPixelsToTheViewportAndIsUndoneOnReturn) {
  const int32_t stackBefore = rci.PipelineTransformation->StackPos();
  TMatrix4f seenModelView{}, seenProjection{};
  bool depthTest = true, depthWrite = true;
  control->Step = [&] {
    seenModelView = rci.PipelineTransformation->ModelViewMatrix();
    seenProjection = rci.PipelineTransformation->ProjectionMatrix();
    depthTest = rci.GLStates->EnableDepthTest();
    depthWrite = rci.GLStates->DepthWriteMask();
  };
  rci.GLStates->Enable(stDepthTest);
  Render();
  EXPECT_EQ(control->Draws, 1);
  EXPECT_EQ(rci.PipelineTransformation->StackPos(), stackBefore);
  EXPECT_FALSE(depthTest);
  EXPECT_FALSE(depthWrite);
  EXPECT_EQ(Flat(seenProjection), Flat(IdentityHmgMatrix));
  // Area point (x, -y) in pixels -> normalised device coordinates.
  auto ndc = [&](float x, float y) {
    TVector4f p{{{x, -y, 0, 1}}}, out;
    TransformHmgVector(p, seenModelView, out);
    return std::array<float, 2>{out.X, out.Y};
  };
  // The control's top-left corner at window pixel (10, 20) of 200 x 100.
  EXPECT_FLOAT_EQ(ndc(0, 0)[0], 10.0f / 100 - 1);
  EXPECT_FLOAT_EQ(ndc(0, 0)[1], 1 - 20.0f / 50);
  EXPECT_FLOAT_EQ(ndc(40, 20)[0], 50.0f / 100 - 1);
  EXPECT_FLOAT_EQ(ndc(40, 20)[1], 1 - 40.0f / 50);
  // At 192 DPI the same control is twice as far and twice as large.
  rci.renderDPI = 192;
  rci.viewPortSize = TGLSize{400, 200};
  Render();
  EXPECT_FLOAT_EQ(ndc(0, 0)[0], 20.0f / 200 - 1);
  EXPECT_FLOAT_EQ(ndc(40, 20)[1], 1 - 80.0f / 100);
  // The centre element was drawn over the whole area.
  EXPECT_EQ(control->RenderStatus()[GLAlCenter].X2, 40);
  EXPECT_FALSE(control->ReBuildGui());
}

TEST_F(GuiFrame, RotationTurnsAboutTheTopLeftCornerAndAlphaReachesTheDrawingColour) {
  TMatrix4f seenModelView{};
  control->Step = [&] { seenModelView = rci.PipelineTransformation->ModelViewMatrix(); };
  control->SetRotation(90);
  control->SetAlphaChannel(0.25f);
  gl.ClearLog();
  Render();
  // A quarter turn counter-clockwise: the area's right end (40, 0) lies 40
  // pixels above the corner at window pixel (10, 20) of 200 x 100.
  TVector4f corner{{{40, 0, 0, 1}}}, out;
  TransformHmgVector(corner, seenModelView, out);
  EXPECT_NEAR(out.X, 10.0f / 100 - 1, 1e-5f);
  EXPECT_NEAR(out.Y, 1 - (20.0f - 40) / 50, 1e-5f);
  int alphaCalls = 0;
  for (const std::string& call : gl.Log())
    if ((call.rfind("glColor4f", 0) == 0 || call.rfind("glMaterialfv", 0) == 0) &&
        call.find("0.25)") != std::string::npos)
      ++alphaCalls;
  EXPECT_GE(alphaCalls, 1);
}

TEST_F(GuiFrame, ALayoutChangeDuringARenderOfTheSameComponentRebindsAndReturns) {
  // The change blocks renders of the component from inside one of its own
  // renders: that render must not wait for itself.
  TGLGuiComponent* replacement = nullptr;
  control->Step = [&] {
    if (control->Draws != 1) return;
    layout->GuiComponents()->Items(0)->SetName(QStringLiteral("Old"));
    replacement = layout->GuiComponents()->Add();
    replacement->SetName(QStringLiteral("Skin"));
    layout->NotifyChange(layout.get());
  };
  Render();
  EXPECT_EQ(control->Draws, 1);
  EXPECT_EQ(control->GuiComponent(), replacement);
  EXPECT_EQ(control->RenderingCount(), 0);
  EXPECT_EQ(control->BlockedCount(), 0);
}

TEST_F(GuiFrame, ABlockFromAnotherThreadWaitsForTheRenderInProgressAndParksTheNext) {
  std::atomic<bool> blocked = false;
  std::atomic<bool> released = false;
  bool blockedDuringRender = true;
  std::thread other;
  control->Step = [&] {
    if (control->Draws != 1) return;
    other = std::thread([&] {
      control->BlockRender();
      blocked = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      released = true;
      control->UnBlockRender();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    blockedDuringRender = blocked;
  };
  Render();
  EXPECT_FALSE(blockedDuringRender);
  while (!blocked) std::this_thread::yield();
  // The next render parks until the other thread lets go.
  bool releasedWhenDrawn = false;
  control->Step = [&] { releasedWhenDrawn = released; };
  Render();
  other.join();
  EXPECT_TRUE(releasedWhenDrawn);
  EXPECT_EQ(control->Draws, 2);
}

TEST_F(GuiFrame, AFailingDrawingShowsOneBoxUntilTheLayoutChangesAndUndoesTheFrame) {
  const int32_t stackBefore = rci.PipelineTransformation->StackPos();
  control->Step = [] { throw std::runtime_error("skin broke"); };
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(IDOK);
  Render();
  Render();
  EXPECT_EQ(rci.PipelineTransformation->StackPos(), stackBefore);
  std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Caption, QStringLiteral("Exception in GuiComponents InternalRender function"));
  EXPECT_EQ(shown[0].Text, QStringLiteral("skin broke"));
  EXPECT_EQ(control->Draws, 2);
  // A new look may fail anew: shown once more.
  TDialogScript::QueueAnswer(IDOK);
  layout->NotifyChange(layout.get());
  Render();
  EXPECT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Pending(), 0);
}

}  // namespace gui_controls_test
