// The chain and the channels' online stages: "Copy to online tools", and the
// simple page's "Background Removal" and "Gain" buttons, which switch the
// chain's background tool and step through the simple-mode tool sets.

#include "radargram/view2d_form.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/ui/buttons.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_hooks.h"
#include "profiledata/channel_store.h"

#include <array>

namespace {

// The registry names of the tools whose computations the online stages share.
const std::array<QString, 3> kOnlineToolNames = {QStringLiteral("Wavelet Filter"),
                                                 QStringLiteral("Background Remover with Window"),
                                                 QStringLiteral("TVGC")};

}  // namespace

// Sets captions and handlers on buttons that must already exist.
void TView2DForm::BuildSimpleToolButtons() {
  SimpleBackgroundRemovalSpeedButton->SetCaption(LoadResString(SSimpleBackgroundRemoval));
  SimpleBackgroundRemovalSpeedButton->SetGroupIndex(12);
  // A button in a group stays down when clicked; allowing all up lets a second click release it,
  // which makes it an on/off switch.
  SimpleBackgroundRemovalSpeedButton->SetAllowAllUp(true);
  SimpleBackgroundRemovalSpeedButton->OnClick = [this](TObject* sender) {
    SimpleBackgroundRemovalSpeedButtonClick(sender);
  };
  SimpleGainSpeedButton->SetCaption(LoadResString(SSimpleGain));
  SimpleGainSpeedButton->SetWidth(150);
  SimpleGainSpeedButton->OnClick = [this](TObject* sender) { SimpleGainSpeedButtonClick(sender); };
}

// Writes the window's chain settings to the online stages and then saves them under the name
// "bstt" in the program folder. The save runs even when there are no tool sets.
void TView2DForm::CopytoonlineTools1Click(TObject* /*Sender*/) {
  // A profile not painted since it was opened is painted first, so the copy starts after that
  // first pass.
  if (display_.FirstPaintAfterOpen) Paint2D(0);
  if (shell_.ToolSets) shell_.ToolSets->Sinchronize3ToolsToOnline(*this, true);
  SaveBSTT(OwnFileInProgramFolder(QStringLiteral("bstt")));
}

// Works in two passes: each tool found in the chain puts its parameters into every store, then
// every store writes its online parameters once, with all three tools' values in place. A tool
// missing from the chain is skipped.
void TView2DForm::CopyChainToOnlineStages() {
  for (const QString& name : kOnlineToolNames)
    if (IChainTool* tool = GetToolsForNameInTree(name))
      for (int c = 0; c < kChannelSlots; ++c)
        if (T2Dview* store = GetView2DByIndx(c)) tool->SetParamView(store);
  for (int c = 0; c < kChannelSlots; ++c)
    if (T2Dview* store = GetView2DByIndx(c)) store->WriteOnlinePlaginsParameters();
}

namespace {

// The first chain node whose tool's registry name holds "ACKGROUND" in any case.
TTreeNode* FirstBackgroundNode(const TTreeView& tree) {
  // Items() is not const, hence the cast; the tree is only read. The search covers the top-level
  // nodes and not their children.
  TTreeNodes* items = const_cast<TTreeView&>(tree).Items();
  for (int i = 0; i < items->TopCount(); ++i)
    if (const IChainTool* tool = TView2DForm::ToolOfNode(items->Top(i));
        tool && tool->GetToolName().toUpper().contains(QLatin1String("ACKGROUND")))
      return items->Top(i);
  return nullptr;
}

}  // namespace

// Applies the choice in two places: the online stages of every channel, then the background tool
// of the chain, if there is one. Switching off leaves the tool in the chain and merely stops it
// from executing.
void TView2DForm::SetSimpleBackgroundRemoval(bool on) {
  for (int c = 0; c < kChannelSlots; ++c)
    if (T2Dview* store = GetView2DByIndx(c)) {
      if (IOnlineStages* stages = store->OnlineStages()) stages->SetWindowedBackgroundRemovalApplay(on);
      store->WriteOnlinePlaginsParameters();
    }
  if (TTreeNode* node = FirstBackgroundNode(*ToolsTreeView)) {
    chainState_.CurrentItem = node;
    IChainTool* tool = ToolOfNode(node);
    tool->SetExecuting(on);
    tool->SetAllApply(on);
    PaintTreeNode();
    SaveToolsSTCLUnlessOpened();
    // Set after the save, so the chain counts as changed whatever the save did to the flag.
    chainState_.TlsNeedForSave = true;
    RerunWithFreshOverlays(node);
  }
  chainState_.TlsNeedForSave = true;
}

// Goes the other way from SetSimpleBackgroundRemoval: the button and the stored choice follow the
// chain's tool, and nothing is rerun. Without a background tool both stay as they are.
void TView2DForm::SetButtonSimpleBackgroundRemoval() {
  TTreeNode* node = FirstBackgroundNode(*ToolsTreeView);
  if (!node) return;
  chainState_.CurrentItem = node;
  simpleState_.SimpleBackgroundRemoval = ToolOfNode(node)->GetExecuting();
  SimpleBackgroundRemovalSpeedButton->SetDown(simpleState_.SimpleBackgroundRemoval);
}

int TView2DForm::GetSimpleGainIndex() const {
  if (!shell_.ToolSets) return 0;
  const QStringList sets = shell_.ToolSets->GetListOfDSTCL();
  if (sets.size() < 2) return 0;
  const qsizetype index = sets.indexOf(shell_.ToolSets->GetSimpleDSTCL());
  // A current set that is not in the list counts as the last one, so the next click wraps to the
  // first: with 4 sets it gives 3, and the step after that is 0.
  return static_cast<int>(index >= 0 ? index : sets.size() - 1);
}

void TView2DForm::SimpleGainSpeedButtonClick(TObject* /*Sender*/) {
  if (!shell_.ToolSets) return;
  // One step at a time: the button waits for the set to be read and run.
  SimpleGainSpeedButton->SetEnabled(false);
  // The destructor enables the button again on every way out, including the early return below and
  // an exception.
  struct TEnableAgain {
    TSpeedButton* button;
    ~TEnableAgain() { button->SetEnabled(true); }
  } again{SimpleGainSpeedButton};
  const QStringList sets = shell_.ToolSets->GetListOfDSTCL();
  const int current = GetSimpleGainIndex();
  // Steps in a circle: with 3 sets the index goes 0, 1, 2, 0. An empty list gives 0, which the
  // next line rejects because 0 >= 0.
  const int next = current + 1 < sets.size() ? current + 1 : 0;
  if (next >= sets.size() || sets[next].isEmpty()) return;
  shell_.ToolSets->SetSimpleDSTCL(sets[next]);
  simpleState_.SimpleMultGain = next;
  MultGainLabel->SetCaption(QString::number(next));
  // The new set has to be loaded before it is copied to the online stages.
  SetOfToolsChange(sets[next], true);
  shell_.ToolSets->Sinchronize3ToolsToOnline(*this, false);
  // Comes last, so the background choice held by NextWindow overrides what the newly loaded set
  // says about it.
  SetSimpleBackgroundRemoval(shell_.NextWindow->SimpleBackgroundRemoval());
}

// Flips the stored choice instead of reading the button's state, so the two must be kept in step,
// as SetButtonSimpleBackgroundRemoval does.
void TView2DForm::SimpleBackgroundRemovalSpeedButtonClick(TObject* /*Sender*/) {
  simpleState_.SimpleBackgroundRemoval = !simpleState_.SimpleBackgroundRemoval;
  if (shell_.ToolSets) shell_.ToolSets->SetSimpleBackgroundRemoval(simpleState_.SimpleBackgroundRemoval);
  SetSimpleBackgroundRemoval(simpleState_.SimpleBackgroundRemoval);
}

// Changes the look of the button alone; the stored choice and the chain keep their state.
void TView2DForm::SetSimpleBackgroundRemovalDown(bool down) {
  if (SimpleBackgroundRemovalSpeedButton) SimpleBackgroundRemovalSpeedButton->SetDown(down);
}
