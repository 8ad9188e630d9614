// Adding a tool to a radargram window's chain as the user does: the Tools
// page's Add button, and in the List of Tools the first tool of its first page.
#pragma once

#include "platform/ui/dialog_script.h"
#include "platform/ui/list_box.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/page_control.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tools/common_tool.h"
#include "tools/list_of_plugins_form.h"

// The tool the window made, its dialog on the way (nullptr when none was added).
inline TCommonTool* AddFirstListedTool(TView2DForm& window) {
  TDialogScript::QueueModal([](TForm& shown) {
    auto& dialog = dynamic_cast<TListOfPluginsForm&>(shown);
    dialog.PageControl1->SetActivePageIndex(0);
    dialog.PluginsListBox->SetItemIndex(0);
    dialog.PluginsListBox->Click();
    dialog.SetModalResult(mrOk);
  });
  window.AddToolsBitBtnClick(TView2DFormProbe::AddToolsBitBtn(window));
  return dynamic_cast<TCommonTool*>(TView2DFormProbe::ToolChain(window).CurTool);
}
