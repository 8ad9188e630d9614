// The acquisition program's start-up as Talvorn3's main runs it: the processing
// tools, the imaging ones among them, registered first, for the tests that run
// the start-up in their own process; and the choice of a tool in the List of
// Tools.
#pragma once

#include "acquisition/program_startup.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/list_box.h"
#include "platform/ui/page_control.h"
#include "tools/imaging/imaging_library.h"
#include "tools/list_of_plugins_form.h"
#include "tools/window_tool_host.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace program_tools {

// Registering again changes nothing: the registries keep one entry per name.
inline void StartAsMain(const QStringList& arguments, int splashMilliseconds) {
  ToolsLibraryStartup();
  ImagingLibraryStartup();
  StartAcquisitionProgram(arguments, splashMilliseconds);
}

// The "List of Tools" dialog answers with the entry whose caption is `caption`,
// on the filters' page or the converters'.
inline void ChooseInListOfTools(const QString& caption) {
  TDialogScript::QueueModal([caption](TForm& shown) {
    auto& dialog = dynamic_cast<TListOfPluginsForm&>(shown);
    for (TListBox* list : {dialog.PluginsListBox, dialog.AdvancedPluginsListBox}) {
      const QStringList items = list->Items();
      for (int i = 0; i < items.size(); ++i) {
        if (items[i].section(u'=', 0, 0) != caption) continue;
        dialog.PageControl1->SetActivePageIndex(list == dialog.PluginsListBox ? 0 : 1);
        list->SetItemIndex(i);
        list->Click();
        dialog.SetModalResult(mrOk);
        return;
      }
    }
    ADD_FAILURE() << caption.toStdString() << " is not in the List of Tools";
    dialog.SetModalResult(mrCancel);
  });
}

}  // namespace program_tools
