/*
 * Connects the radargram windows to the tool registry. Creating tools and saving chains pass
 * straight to the registry object held by reference, while reading one record and letting the user
 * choose a tool are worked out here. The adapter is published through SetToolChainLibrary and
 * holds no tool itself.
 */
#include "tools/tool_chain_library.h"

#include "platform/ui/forms.h"
#include "tools/common_tool.h"
#include "tools/list_of_plugins_form.h"
#include "tools/list_of_tools.h"
#include "tools/tool_record.h"

std::unique_ptr<IChainTool> TToolChainLibrary::GetTool(const QString& ToolName, const std::array<T2Dview*, 5>& views) {
  return registry_.GetTool(ToolName, views);
}

void TToolChainLibrary::SaveTools(TStream& Stream, const T2Dview* View2D) { registry_.SaveTools(Stream, View2D); }

void TToolChainLibrary::SaveToolsFRN(TStream& Stream, const T2Dview* View2D, int32_t CountChannelFrn,
                                     int32_t ToolsCount) {
  registry_.SaveToolsFRN(Stream, View2D, CountChannelFrn, ToolsCount);
}

bool TToolChainLibrary::ReadToolRecord(IChainTool& tool, TStream& Stream, int64_t recordEnd, bool current,
                                       int32_t NumberView) {
  // Every chain tool the registry makes is a common tool.
  auto* common = dynamic_cast<TCommonTool*>(&tool);
  // A tool of another class yields true and its stream is left unread; otherwise the result is
  // that of the record reader.
  return !common || ReadToolRecordBody(*common, Stream, recordEnd,
                                       current ? TToolRecordForm::Current : TToolRecordForm::Older, NumberView);
}

QString TToolChainLibrary::ChooseTool(TComponent* owner) {
  auto* dialog = TComponent::Create<TListOfPluginsForm>(owner, registry_);
  // The caption is copied out before Free destroys the dialog; any result but mrOk gives an empty
  // string.
  const QString chosen = dialog->ShowModal() == mrOk ? dialog->SelectedToolCaption() : QString();
  dialog->Free();
  return chosen;
}

void RegisterToolChainRegistry(const TListOfTools* registry) {
  static std::unique_ptr<TToolChainLibrary> library;
  // The published pointer is cleared first, because the reset below destroys the adapter it points
  // to.
  SetToolChainLibrary(nullptr);
  library.reset(registry ? new TToolChainLibrary(*registry) : nullptr);
  SetToolChainLibrary(library.get());
}
