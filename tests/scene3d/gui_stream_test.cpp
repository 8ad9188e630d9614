// The in-scene controls in scene files: a panel with a focus control below it
// is written with its layout binding, look, size, place, caption, colours and
// focused control, and reads back into another scene on a form that holds a
// layout of the same name.

#include "engine3d/engine_units.h"
#include "platform/rtl/streams.h"
#include "platform/ui/component.h"
#include "scene3d/gui/gui_controls_base.h"
#include "scene3d/gui/gui_layout.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"

#include <gtest/gtest.h>

#include <memory>

namespace gui_stream_test {

// A form with a layout named "Skin" (one component, "Frame") and a scene.
struct TGuiForm {
  TGuiForm() {
    form = std::make_unique<TComponent>(nullptr);
    layout = new TGLGuiLayout(form.get());
    layout->SetName(QStringLiteral("Skin"));
    layout->GuiComponents()->Add()->SetName(QStringLiteral("Frame"));
    scene = new TGLStage(form.get());
  }
  std::unique_ptr<TComponent> form;
  TGLGuiLayout* layout = nullptr;
  TGLStage* scene = nullptr;
};

QByteArray Saved(TGLStage& scene) {
  TMemoryStream stream;
  scene.SaveToStream(stream);
  return stream.Bytes();
}

TEST(GuiStream, AControlTreeReadsBackWithItsBindingLookAndFocus) {
  SceneUnitInitialization();
  GuiControlsUnitInitialization();
  // The base of focus controls has no name of its own in the class table;
  // the concrete controls register theirs. The test stands in for one.
  RegisterSceneClass(TGLFocusControl::StaticClass());
  struct TUnregister {
    ~TUnregister() { UnregisterSceneClass(TGLFocusControl::StaticClass()); }
  } unregister;
  TGuiForm original;
  auto* panel = new TGLPanel(original.form.get());
  panel->SetName(QStringLiteral("Panel1"));
  original.scene->Objects()->AddChild(panel);
  panel->Position()->SetPoint(5, 6, 0);
  panel->SetWidth(70);
  panel->SetAlphaChannel(0.5f);
  panel->SetRotation(15);
  panel->SetGuiLayoutName(QStringLiteral("Frame"));
  panel->SetGuiLayout(original.layout);
  auto* edit = new TGLFocusControl(original.form.get());
  edit->SetName(QStringLiteral("Edit1"));
  panel->AddChild(edit);
  edit->SetCaption(QStringLiteral("Depth"));
  edit->SetDefaultColor(0x123456);
  panel->SetFocusedControl(edit);
  const QByteArray bytes = Saved(*original.scene);

  TGuiForm copy;
  TMemoryStream stream(bytes);
  copy.scene->LoadFromStream(stream);
  auto* readPanel = dynamic_cast<TGLPanel*>(copy.form->FindComponent(QStringLiteral("Panel1")));
  ASSERT_NE(readPanel, nullptr);
  EXPECT_EQ(readPanel->Position()->X(), 5);
  EXPECT_EQ(readPanel->Position()->Y(), 6);
  EXPECT_EQ(readPanel->Width(), 70);
  EXPECT_EQ(readPanel->Height(), 50);
  EXPECT_EQ(readPanel->AlphaChannel(), 0.5f);
  EXPECT_EQ(readPanel->Rotation(), 15);
  EXPECT_EQ(readPanel->GuiLayout(), copy.layout);
  EXPECT_EQ(readPanel->GuiComponent(), copy.layout->GuiComponents()->Items(0));
  auto* readEdit = dynamic_cast<TGLFocusControl*>(copy.form->FindComponent(QStringLiteral("Edit1")));
  ASSERT_NE(readEdit, nullptr);
  EXPECT_EQ(readEdit->Parent(), readPanel);
  EXPECT_EQ(readEdit->Caption(), QStringLiteral("Depth"));
  EXPECT_EQ(readEdit->DefaultColor(), static_cast<TColor>(0x123456));
  EXPECT_EQ(readPanel->FocusedControl(), readEdit);
  EXPECT_TRUE(readEdit->Focused());
  EXPECT_EQ(Saved(*copy.scene).toHex().toStdString(), bytes.toHex().toStdString());
}

}  // namespace gui_stream_test
