// The command buttons of the radargram window's Tools and Objects pages show
// pictures: each button as drawn differs from an empty button of its kind and
// size, and from every other button of its page, in every state the user meets
// (up, down, disabled).

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace view2d_page_buttons_test {

struct TPageButton {
  std::string Name;
  TButton* Button;
};

// A button of the same kind and size with nothing on it, beside the real one.
TShownPixels EmptyTwin(TButton& button) {
  TButton* twin = nullptr;
  if (auto* speed = dynamic_cast<TSpeedButton*>(&button)) {
    auto* empty = new TSpeedButton(nullptr);
    empty->SetParent(button.Parent());
    empty->SetDown(speed->Down());
    twin = empty;
  } else {
    twin = new TBitBtn(nullptr);
    twin->SetParent(button.Parent());
  }
  twin->SetBounds(button.Left(), button.Top(), button.Width(), button.Height());
  twin->SetEnabled(button.Enabled());
  const TShownPixels shown = ShownPixels(*twin);
  twin->Free();
  return shown;
}

void ExpectPictured(const std::vector<TPageButton>& buttons) {
  std::vector<TShownPixels> shown;
  for (const TPageButton& b : buttons) {
    SCOPED_TRACE(b.Name);
    ASSERT_NE(b.Button, nullptr);
    TShownPixels pixels = ShownPixels(*b.Button);
    ASSERT_GT(pixels.Width, 0);
    EXPECT_NE(pixels.Pixels, EmptyTwin(*b.Button).Pixels) << "a blank button";
    TBitmap picture;
    if (auto* speed = dynamic_cast<TSpeedButton*>(b.Button)) speed->GetShownPicture(picture);
    if (auto* bit = dynamic_cast<TBitBtn*>(b.Button)) bit->GetShownPicture(picture);
    EXPECT_FALSE(picture.Empty());
    shown.push_back(std::move(pixels));
  }
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_NE(shown[i].Pixels, shown[j].Pixels) << buttons[i].Name << " looks like " << buttons[j].Name;
}

class View2DPageButtons : public ::testing::Test {
protected:
  std::vector<TPageButton> ToolsPage(TView2DForm& w) {
    return {{"Add", TView2DFormProbe::AddToolsBitBtn(w)},
            {"Remove", TView2DFormProbe::RemoveBitBtn(w)},
            {"Properties", TView2DFormProbe::PropertyBitBtn(w)},
            {"Execute", TView2DFormProbe::ExecuteBitBtn(w)},
            {"Options", TView2DFormProbe::PopUpBitBtn(w)}};
  }
  std::vector<TPageButton> ObjectsPage(TView2DForm& w) {
    return {{"Add object marker", TView2DFormProbe::AddObjectMarkerToolButton(w)},
            {"Add surface marker", TView2DFormProbe::AddsurfaceMarkerToolButton(w)},
            {"Add polyline", TView2DFormProbe::AddPoliLineToolButton(w)},
            {"Delete marker", TView2DFormProbe::DelMarkerToolButton(w)}};
  }
  TRadargramEnv env;
};

TEST_F(View2DPageButtons, TheToolsPageButtonsShowTheirOwnPictures) {
  TView2DForm* w = env.Create(1);
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::ToolsTabSheet(*w));
  ExpectPictured(ToolsPage(*w));
  // While a tool dialog is shown the chain's buttons are disabled: still pictured.
  w->EnableToolChainEditing(false);
  ExpectPictured(ToolsPage(*w));
  w->Free();
}

TEST_F(View2DPageButtons, TheObjectsPageButtonsShowTheirOwnPicturesUpAndDown) {
  TView2DForm* w = env.Create(1);
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::MarkersTabSheet(*w));
  ExpectPictured(ObjectsPage(*w));
  TView2DFormProbe::AddPoliLineToolButton(*w)->SetDown(true);
  ExpectPictured(ObjectsPage(*w));
  w->Free();
}

// A button copied into another channel's or window's controls keeps its picture.
TEST_F(View2DPageButtons, ACopiedBitButtonKeepsItsPicture) {
  TView2DForm* w = env.Create(1);
  TBitBtn* copy = TView2DFormProbe::ExecuteBitBtn(*w)->CreateClone(nullptr);
  copy->SetParent(TView2DFormProbe::ExecuteBitBtn(*w)->Parent());
  copy->SetBounds(TView2DFormProbe::ExecuteBitBtn(*w)->Left(), TView2DFormProbe::ExecuteBitBtn(*w)->Top(),
                  TView2DFormProbe::ExecuteBitBtn(*w)->Width(), TView2DFormProbe::ExecuteBitBtn(*w)->Height());
  EXPECT_EQ(ShownPixels(*copy).Pixels, ShownPixels(*TView2DFormProbe::ExecuteBitBtn(*w)).Pixels);
  copy->Free();
  w->Free();
}

}  // namespace view2d_page_buttons_test
