// The window's tool chain: adding, removing and switching tools, and writing and
// reading the chain files (the side files of profiles, the last-used sets in the
// program folder).

#include "radargram/view2d_form.h"

#include "platform/rtl/ansi.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_pictures.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/image_list.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/files_not_named.h"
#include "profiledata/setting_data.h"
#include "profiledata/stream_strings.h"
#include "radargram/chain_tool_registry.h"
#include "radargram/profile_names.h"
#include "radargram/tool_messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

IToolChainLibrary* registeredLibrary = nullptr;

// The smallest record: its end offset and an empty name.
constexpr int64_t kMinRecordSize = 5;

}  // namespace

void SetToolChainLibrary(IToolChainLibrary* library) { registeredLibrary = library; }

IToolChainLibrary* ToolChainLibrary() { return registeredLibrary; }

// ---- Controls ---------------------------------------------------------------------------------

namespace {

// The background of the tools' icons, shown transparent.
constexpr TColor kToolIconMask = 0xA4A0A0;
constexpr int kToolIconSize = 24;
// The chain runner's key, beside the channels', of the properties a double
// click asked for while the window's chain ran.
constexpr int kToolPropertiesRequest = -2;

// The warning shown for a tool that could not be created: a yellow triangle with
// an exclamation mark.
void DrawWarningIcon(TBitmap& icon) {
  icon.SetPixelFormat(pf24bit);
  icon.SetSize(kToolIconSize, kToolIconSize);
  TCanvas* canvas = icon.Canvas();
  canvas->Brush()->SetColor(kToolIconMask);
  canvas->FillRect(Rect(0, 0, kToolIconSize, kToolIconSize));
  canvas->Brush()->SetColor(clYellow);
  canvas->Pen()->SetColor(clBlack);
  canvas->Polygon({TPoint{12, 2}, TPoint{22, 21}, TPoint{2, 21}});
  canvas->Brush()->SetColor(clBlack);
  canvas->FillRect(Rect(11, 8, 13, 16));
  canvas->FillRect(Rect(11, 17, 13, 19));
}

}  // namespace

void TView2DForm::BuildToolChainControls() {
  ToolImages = new TImageList(this);
  ToolImages->SetSize(kToolIconSize, kToolIconSize);
  ToolsTreeView->SetImages(ToolImages);

  ToolButtonsPanel = new TPanel(this);
  ToolButtonsPanel->SetName(QStringLiteral("ToolButtonsPanel"));
  ToolButtonsPanel->SetParent(ToolsTabSheet);
  ToolButtonsPanel->SetHeight(34);
  ToolButtonsPanel->SetAlign(alTop);
  struct TButton {
    TBitBtn** button;
    const char* name;
    TResourceString hint;
    TButtonPicture picture;
    std::function<void()> click;
  };
  const TButton buttons[] = {
      {&AddToolsBitBtn, "AddToolsBitBtn", SAddToolHint, pbAddTool, [this] { AddToolsBitBtnClick(AddToolsBitBtn); }},
      {&RemoveBitBtn, "RemoveBitBtn", SRemoveToolHint, pbRemoveTool, [this] { RemoveBitBtnClick(RemoveBitBtn); }},
      {&PropertyBitBtn, "PropertyBitBtn", SPropertyToolHint, pbToolProperties, [this] { EditCurrentTool(); }},
      {&ExecuteBitBtn, "ExecuteBitBtn", SExecuteToolsHint, pbExecuteTools,
       [this] { ExecuteBitBtnClick(ExecuteBitBtn); }},
      {&PopUpBitBtn, "PopUpBitBtn", SToolOptions, pbToolOptions, [this] {
         const TPoint at = PopUpBitBtn->ClientToScreen(TPoint{20, 20});
         PopupMenu1->Popup(at.X, at.Y);
       }},
  };
  int left = 4;
  for (const TButton& b : buttons) {
    *b.button = new TBitBtn(this);
    (*b.button)->SetName(QString::fromLatin1(b.name));
    (*b.button)->SetParent(ToolButtonsPanel);
    (*b.button)->SetBounds(left, 4, 28, 26);
    (*b.button)->SetHint(LoadResString(b.hint));
    SetButtonPicture(**b.button, b.picture);
    (*b.button)->OnClick = [click = b.click](TObject*) { click(); };
    left += 32;
  }

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
  const std::pair<TMenuItem**, TResourceString> items[] = {
      {&PropertiesMenu, SToolPropertiesItem},
      {&RemoveMenu, SToolRemoveItem},
      {&CopyPropertiesToAllMenu, SCopyPropertiesToAll},
      {&CopytoonlineTools1, SCopyToOnlineTools},
      {&ExecutingMenu, SToolApplyItem},
      {&FreeToolSetMenu, SClearSetItem},
      {&SaveSetToolsMenu, SSaveSetItem},
  };
  for (const auto& [item, caption] : items) {
    *item = new TMenuItem(this);
    (*item)->SetCaption(LoadResString(caption));
    PopupMenu1->Items()->Add(*item);
  }
  PropertiesMenu->SetDefault(true);
  PropertiesMenu->OnClick = [this](TObject*) { EditCurrentTool(); };
  RemoveMenu->OnClick = [this](TObject* sender) { RemoveBitBtnClick(sender); };
  CopyPropertiesToAllMenu->OnClick = [this](TObject*) { CopyCurrentToolToAll(); };
  CopytoonlineTools1->OnClick = [this](TObject* sender) { CopytoonlineTools1Click(sender); };
  ExecutingMenu->OnClick = [this](TObject* sender) { ExecutingMenuClick(sender); };
  FreeToolSetMenu->OnClick = [this](TObject* sender) { FreeToolSetBitBtnClick(sender); };
  SaveSetToolsMenu->OnClick = [this](TObject* sender) { SaveSetToolsBitBtnClick(sender); };
  PopupMenu1->OnPopup = [this](TObject*) {
    const IChainTool* tool = ToolOfNode(chainState_.CurrentItem);
    ExecutingMenu->SetChecked(tool && tool->GetExecuting());
  };

  SetsOfToolsGroupBox = new TGroupBox(this);
  SetsOfToolsGroupBox->SetName(QStringLiteral("SetsOfToolsGroupBox"));
  SetsOfToolsGroupBox->SetParent(ToolsTabSheet);
  SetsOfToolsGroupBox->SetCaption(LoadResString(SSetsOfTools));
  SetsOfToolsGroupBox->SetHeight(48);
  SetsOfToolsGroupBox->SetAlign(alBottom);
  StencilComboBox = new TComboBox(this);
  StencilComboBox->SetName(QStringLiteral("StencilComboBox"));
  StencilComboBox->SetParent(SetsOfToolsGroupBox);
  StencilComboBox->SetBounds(8, 18, 180, 22);
  StencilComboBox->OnChange = [this](TObject* sender) { StencilComboBoxChange(sender); };

  ToolsTreeView->OnDragOver = [this](TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept) {
    ToolsTreeViewDragOver(sender, source, x, y, state, accept);
  };
  ToolsTreeView->OnEndDrag = [this](TObject* sender, TObject* target, int x, int y) {
    ToolsTreeViewEndDrag(sender, target, x, y);
  };

  SetMessageHandler(WM_TOOLFORMCLOSED, [this](TMessage&) {
    if (chainState_.CurrentItem) {
      PaintTreeNode();
      chainState_.TlsNeedForSave = true;
    }
    RunPostProcess(this);
  });
  SetMessageHandler(WM_TOOLDELETE, [this](TMessage& message) {
    // A program ending on a termination signal closes the dialogs of tools
    // being added as their frames' close would, which asks for the tool to
    // go; nobody chose that. The chain written then holds every tool the list
    // shows.
    if (Application && Application->EndingForSignal()) {
      chainState_.TlsNeedForSave = true;
      return;
    }
    // The tool whose adding was cancelled, by its handle: the request may come
    // after its run, when another tool added meanwhile is the current one.
    RemoveToolNode(NodeOfToolHandle(reinterpret_cast<HWND>(message.WParam)));
  });
  SetMessageHandler(WM_TOOLFORMSHOWN, [this](TMessage&) { AfterAppearToolWnd(); });
  SetMessageHandler(WM_TOOLFORMHIDDEN, [this](TMessage&) { AfterDisappearToolWnd(); });
}

void TView2DForm::PrepareBmpForNode(TTreeNode* node) {
  if (!node) return;
  const IChainTool* tool = ToolOfNode(node);
  std::pair<int, int> icons;
  if (tool && tool->GetBmpIcon1() && tool->GetBmpIcon2()) {
    icons = {ToolImages->AddMasked(*tool->GetBmpIcon1(), kToolIconMask),
             ToolImages->AddMasked(*tool->GetBmpIcon2(), kToolIconMask)};
  } else {
    TBitmap warning;
    DrawWarningIcon(warning);
    const int index = ToolImages->AddMasked(warning, kToolIconMask);
    icons = {index, index};
  }
  nodeIcons_[node] = icons;
  const int shown = !tool || tool->GetExecuting() ? icons.first : icons.second;
  node->SetImageIndex(shown);
  node->SetSelectedIndex(shown);
}

void TView2DForm::EnableToolChainEditing(bool enabled) {
  for (TWinControl* control : std::initializer_list<TWinControl*>{ToolsTreeView, AddToolsBitBtn, RemoveBitBtn,
                                                                  PropertyBitBtn, ExecuteBitBtn, StencilComboBox})
    if (control) control->SetEnabled(enabled);
  for (TMenuItem* item : {RemoveMenu, FreeToolSetMenu, SaveSetToolsMenu})
    if (item) item->SetEnabled(enabled);
  if (shell_.Actions) shell_.Actions->SetToolDialogActionsEnabled(enabled);
}

void TView2DForm::AfterAppearToolWnd() {
  chainState_.VisibleToolWnd = true;
  EnableToolChainEditing(false);
}

void TView2DForm::AfterDisappearToolWnd() {
  chainState_.VisibleToolWnd = false;
  chainState_.TlsNeedForSave = true;
  StencilComboBox->SetItemIndex(-1);
  SaveToolsSTCLUnlessOpened();
  // The last-used sets are not the profile's chain.
  chainState_.TlsNeedForSave = true;
  EnableToolChainEditing(true);
  if (shell_.Actions) shell_.Actions->CloseWaitEnded(*this);
}

// ---- Moving a tool by drag and drop ----------------------------------------------------------

namespace {

constexpr TColor kInsertionLineColor = 0x909090;
constexpr int kInsertionLineWidth = 4;

// The drop point lies in the lower half of the node's row.
bool InLowerHalf(const TTreeNode& node, int y) {
  const TRect row = node.DisplayRect();
  return y >= row.Top + row.Height() / 2;
}

}  // namespace

void TView2DForm::ToolsTreeViewDragOver(TObject* /*Sender*/, TObject* /*Source*/, int X, int Y, TDragState /*State*/,
                                        bool& /*Accept*/) {
  const TTreeNode* node = ToolsTreeView->GetNodeAt(X, Y);
  if (!node) return;
  const TRect row = node->DisplayRect();
  const int y = InLowerHalf(*node, Y) ? row.Bottom : row.Top;
  // Each tree keeps its own line: a line left in another window's tree never
  // hides this one's.
  if (y != ToolsTreeView->InsertionLineY()) ToolsTreeView->ShowInsertionLine(y, kInsertionLineColor, kInsertionLineWidth);
}

void TView2DForm::ToolsTreeViewEndDrag(TObject* /*Sender*/, TObject* /*Target*/, int X, int Y) {
  ToolsTreeView->HideInsertionLine();
  if (TTreeNode* dragged = ToolsTreeView->Selected()) {
    TTreeNode* target = ToolsTreeView->GetNodeAt(X, Y);
    if (target && InLowerHalf(*target, Y)) {
      const TTreeNodes* items = ToolsTreeView->Items();
      const int next = IndexOfNode(target) + 1;
      target = next < items->TopCount() ? items->Top(next) : nullptr;
    }
    // The node itself moves (to the end without a target), so the current
    // node and its pictures stay what they were.
    if (target != dragged) dragged->MoveTo(target);
  }
  // The order is the chain's for every channel: the last-used sets follow it
  // even for a window opened from a file.
  SaveToolsSTCL();
  Paint2D(0);
  chainState_.TlsNeedForSave = true;
}

// ---- Chain nodes ----------------------------------------------------------------------------

std::array<T2Dview*, 5> TView2DForm::ChainViews() const {
  std::array<T2Dview*, 5> views{};
  for (int c = 0; c < kChannelSlots; ++c) views[static_cast<size_t>(c)] = GetView2DByIndx(c);
  return views;
}

void TView2DForm::DeleteToolNode(TTreeNode* node) {
  if (!node) return;
  IChainTool* tool = ToolOfNode(node);
  if (chainState_.CurTool == tool) chainState_.CurTool = nullptr;
  if (chainState_.CurrentItem == node) chainState_.CurrentItem = nullptr;
  nodeIcons_.erase(node);
  node->Delete();
  if (tool) ReleaseTool(tool);
}

void TView2DForm::ReleaseTool(IChainTool* tool) {
  const auto owned = std::find_if(tools_.begin(), tools_.end(),
                                  [tool](const std::unique_ptr<IChainTool>& t) { return t.get() == tool; });
  if (owned == tools_.end()) return;
  std::unique_ptr<IChainTool> released = std::move(*owned);
  tools_.erase(owned);
  TChainRunner& runner = TChainRunner::Instance();
  if (runner.Pinned(tool)) {
    // Its code is on the stack: freed once it has left it. A run of it stops
    // at its next look at the break flag (Br).
    runner.Forget(this);
  } else {
    runner.Forget(this, {tool});
  }
  runner.Release(std::move(released));
}

void TView2DForm::PaintTree() {
  TTreeNodes* items = ToolsTreeView->Items();
  for (int i = 0; i < items->TopCount(); ++i) items->Top(i)->SetExpanded(true);
  if (items->TopCount() > 0 && chainState_.CurrentItem) ToolsTreeView->SetSelected(chainState_.CurrentItem);
}

IChainTool* TView2DForm::GetToolsForNameInTree(const QString& ToolName) const {
  const TTreeNodes* items = ToolsTreeView->Items();
  for (int i = 0; i < items->TopCount(); ++i)
    if (IChainTool* tool = ToolOfNode(items->Top(i)); tool && tool->GetToolName() == ToolName) return tool;
  return nullptr;
}

IChainTool* TView2DForm::GetToolInTreeIndx(const QString& SearchToolName, int IndxInTree) const {
  const TTreeNodes* items = ToolsTreeView->Items();
  if (SearchToolName.isEmpty() || IndxInTree < 0 || IndxInTree >= items->TopCount()) return nullptr;
  IChainTool* tool = ToolOfNode(items->Top(IndxInTree));
  return tool && tool->GetToolName().startsWith(SearchToolName) ? tool : nullptr;
}

void TView2DForm::ClearSetOfTools() {
  chainState_.CurrentItem = nullptr;
  chainState_.CurTool = nullptr;
  ToolsTreeView->Items()->Clear();
  nodeIcons_.clear();
  ToolImages->Clear();
  ReleaseAllTools();
}

void TView2DForm::ReleaseAllTools() {
  TChainRunner::Instance().Forget(this);
  while (!tools_.empty()) ReleaseTool(tools_.back().get());
}

// ---- Commands ---------------------------------------------------------------------------------

void TView2DForm::SaveToolsSTCLUnlessOpened() {
  const T2Dview* first = GetView2DByIndx(0);
  if (!first || !first->WasOpen) SaveToolsSTCL();
}

void TView2DForm::AddToolsBitBtnClick(TObject* /*Sender*/) {
  if (display_.FirstPaintAfterOpen) Paint2D(0);
  if (TChart* chart = GetChartByIndx(0)) SetActiveView(chart);
  IToolChainLibrary* library = ToolChainLibrary();
  const QString name = library ? library->ChooseTool(this) : QString();
  std::unique_ptr<IChainTool> created = name.isEmpty() ? nullptr : library->GetTool(name, ChainViews());
  if (!created) {
    PaintTree();
    return;
  }
  IChainTool* tool = created.get();
  // Its first run below serves messages, which may remove it: it stays until
  // this command is done with it.
  const TChainRunner::TToolPin pin(tool);
  tool->ToolInit();
  TTreeNodes* items = ToolsTreeView->Items();
  const QString caption = tool->GetCaption();
  if (items->TopCount() == 0) {
    tool->SetCaption(caption + QLatin1Char('1'));
  } else {
    int same = 0;
    for (const auto& owned : tools_)
      if (owned && owned->GetToolName() == tool->GetToolName()) ++same;
    tool->SetCaption(caption + QString::number(same + 1));
  }
  TTreeNode* node = AppendToolNode(std::move(created));
  node->SetText(caption);
  chainState_.CurrentItem = node;
  PaintTreeNode();
  PaintTree();
  tool->SetCurrentNumberView(channels_.NumActiveView);
  Paint2D(IndexOfNode(node) - 1);
  if (TChainRunner::Instance().Released(tool)) {
    // Removed during its first run, as the user asked: nothing more to add.
    PaintTree();
    return;
  }
  chainState_.CurTool = tool;
  if (tool->SetPropertyes(true) != 1) {
    DeleteToolNode(items->Top(items->TopCount() - 1));
    Paint2D(items->TopCount() - 1);
    chainState_.CurrentItem = nullptr;
  } else {
    chainState_.TlsNeedForSave = true;
    StencilComboBox->SetItemIndex(-1);
    PaintTreeNode();
    SaveToolsSTCLUnlessOpened();
  }
  PaintTree();
}

bool TView2DForm::Br() const {
  const TChainRunner& runner = TChainRunner::Instance();
  return chainState_.Br || runner.Released(runner.ExecutingTool());
}

void TView2DForm::RemoveBitBtnClick(TObject* /*Sender*/) { RemoveToolNode(chainState_.CurrentItem); }

void TView2DForm::RemoveToolNode(TTreeNode* node) {
  if (!node) return;
  DeleteToolNode(node);
  Paint2D(0);
  chainState_.TlsNeedForSave = true;
  SaveToolsSTCLUnlessOpened();
  StencilComboBox->SetItemIndex(-1);
}

TTreeNode* TView2DForm::NodeOfToolHandle(HWND handle) const {
  if (!handle) return nullptr;
  const TTreeNodes* items = ToolsTreeView->Items();
  for (int i = 0; i < items->TopCount(); ++i)
    if (const IChainTool* tool = ToolOfNode(items->Top(i)); tool && tool->GetHandle() == handle) return items->Top(i);
  return nullptr;
}

void TView2DForm::EditCurrentTool() {
  if (display_.FirstPaintAfterOpen) Paint2D(0);
  if (!chainState_.CurrentItem) return;
  IChainTool* tool = ToolOfNode(chainState_.CurrentItem);
  if (!tool) {
    MessageDlg(Format(LoadResString(SToolNotAvailable), {chainState_.CurrentItem->Text()}), mtWarning, {mbYes}, 0);
    return;
  }
  chainState_.CurTool = tool;
  // Opening the dialog may run the chain, whose messages may let the tool go.
  const TChainRunner::TToolPin pin(tool);
  tool->SetCurrentNumberView(channels_.NumActiveView);
  tool->GetParam(channels_.NumActiveView);
  tool->SetPropertyes(false);
  chainState_.TlsNeedForSave = true;
}

void TView2DForm::ToolsTreeDblClick() {
  IChainTool* tool = chainState_.CurrentItem ? ToolOfNode(chainState_.CurrentItem) : nullptr;
  // Not while the window's chain runs (ToolUnabled clear); a node without a
  // tool only tells that, at once.
  if (chainState_.ToolUnabled || !tool) {
    EditCurrentTool();
    return;
  }
  propertiesAfterRun_ = tool;
  TChainRunner::Instance().Defer(this, kToolPropertiesRequest, 0, [this](int) {
    const IChainTool* asked = std::exchange(propertiesAfterRun_, nullptr);
    if (chainState_.VisibleToolWnd) return;
    // Found by its tool: the run's messages may have moved the node, or taken
    // the tool out of the chain.
    const TTreeNodes* items = ToolsTreeView->Items();
    for (int i = 0; i < items->TopCount(); ++i) {
      if (ToolOfNode(items->Top(i)) != asked) continue;
      ToolsTreeView->SetSelected(items->Top(i));
      chainState_.CurrentItem = items->Top(i);
      EditCurrentTool();
      return;
    }
  });
}

void TView2DForm::CopyCurrentToolToAll() {
  if (display_.FirstPaintAfterOpen) Paint2D(0);
  if (!chainState_.CurrentItem) return;
  IChainTool* tool = ToolOfNode(chainState_.CurrentItem);
  if (!tool) {
    MessageDlg(Format(LoadResString(SToolNotAvailable), {chainState_.CurrentItem->Text()}), mtWarning, {mbYes}, 0);
    return;
  }
  chainState_.CurTool = tool;
  tool->SetCurrentNumberView(channels_.NumActiveView);
  tool->SetAllParamAs(channels_.NumActiveView);
  ExecuteBitBtnClick(nullptr);
  chainState_.TlsNeedForSave = true;
}

void TView2DForm::ExecuteBitBtnClick(TObject* /*Sender*/) {
  for (auto& overlay : PostProc_)
    if (overlay) overlay->SetOldPosLevel(-1);
  Paint2D(0);
}

void TView2DForm::ExecutingMenuClick(TObject* /*Sender*/) {
  IChainTool* tool = ToolOfNode(chainState_.CurrentItem);
  if (!tool) return;
  tool->SetExecuting(!tool->GetExecuting());
  tool->SetAllApply(tool->GetExecuting());
  PaintTreeNode();
  T2Dview* first = GetView2DByIndx(0);
  if (!first || !first->WasOpen) {
    SaveToolsSTCL();
    if (first) first->Settings()->SetWasOpen(false);
  }
  chainState_.TlsNeedForSave = true;
  RerunWithFreshOverlays(chainState_.CurrentItem);
}

void TView2DForm::RerunWithFreshOverlays(TTreeNode* node) {
  // The overlays' layers are copies of the display image: a switched tool
  // changes that image, so they start again from the new one, whichever way
  // each channel is rebuilt (also when a run ends in an error).
  struct TFreshBase {
    TFreshBase() { PostProcBaseValid() = false; }
    ~TFreshBase() { PostProcBaseValid() = true; }
  } fresh;
  Paint2D(display_.FirstPaintAfterOpen ? 0 : IndexOfNode(node) - 1);
  PaintTreeNode();
  postProcState_.ShowPostProc = true;
}

// ---- Writing ----------------------------------------------------------------------------------

namespace {

bool SamePath(const QString& a, const QString& b) {
  return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

}  // namespace

bool TView2DForm::WriteChainFile(const QString& FileName, const QByteArray& data) {
  const bool unread = !chainState_.UnreadSideFile.isEmpty() && SamePath(FileName, chainState_.UnreadSideFile);
  // The default keeps the file; Yes lets this save replace it as it is now.
  if (unread && MessageDlg(Format(LoadResString(SToolChainReplaceUnread), {FileName}), mtConfirmation, mbYesNo, 0,
                           mbNo) != mrYes)
    return false;
  if (unread) NoteReplaceConfirmed(FileName);
  bool written = true;
  bool told = false;
  QString failure;
  try {
    WriteFileReplacing(FileName, [&data](TStream& stream) { stream.WriteBuffer(data.constData(), data.size()); });
  } catch (const EOwnFileLink&) {
    // The program's own file under a link, a named pipe or anything else
    // that is no file of its own: said once for the run already.
    written = false;
    told = true;
  } catch (const std::exception& error) {
    written = false;
    failure = NotWrittenReason(error);
  }
  if (!written && !told) {
    MessageDlg(Format(LoadResString(SToolChainNotWritten), {FileName, failure}), mtError, {mbOK}, 0);
    TFurtherAttempt::NoteFailed(FileName);
  }
  if (written && unread) {
    chainState_.UnreadSideFile.clear();
    chainState_.UnreadSideHold.Release();
  }
  if (written) file_.KnownFiles.Take(FileName);
  return written;
}

bool TView2DForm::SaveTools(const QString& FileName, int NumberView) {
  IToolChainLibrary* library = ToolChainLibrary();
  if (!library || NumberView < 0 || NumberView >= kChannelSlots) return false;
  TMemoryStream stream;
  library->SaveTools(stream, GetView2DByIndx(NumberView));
  const TTreeNodes* items = ToolsTreeView->Items();
  for (int i = 0; i < items->TopCount(); ++i)
    if (IChainTool* tool = ToolOfNode(items->Top(i))) {
      tool->GetParam(NumberView);
      tool->SaveToStream(stream);
    }
  if (items->TopCount() > 0)
    if (IChainTool* last = ToolOfNode(items->Top(items->TopCount() - 1))) last->GetParam(0);
  if (!WriteChainFile(FileName, stream.Bytes())) return false;
  chainState_.TlsNeedForSave = false;
  return true;
}

bool TView2DForm::SaveToolsFRN(const QString& FileName) {
  IToolChainLibrary* library = ToolChainLibrary();
  if (!library) return false;
  const QFileInfo info(FileName);
  const QString bare = info.fileName();
  const bool fiveChannels = bare == QLatin1String("bstcl") || bare == QLatin1String("dstcl") ||
                            FileName.endsWith(QLatin1String(".bstcl"), Qt::CaseInsensitive);
  const int channels = fiveChannels ? kChannelSlots : std::min(GetCountChannalWithData(), kChannelSlots);
  if (channels <= 0) return false;
  const TTreeNodes* items = ToolsTreeView->Items();
  std::vector<IChainTool*> tools;
  for (int i = 0; i < items->TopCount(); ++i)
    if (IChainTool* tool = ToolOfNode(items->Top(i))) tools.push_back(tool);
  IChainTool* last = items->TopCount() > 0 ? ToolOfNode(items->Top(items->TopCount() - 1)) : nullptr;
  if (!WriteChainFile(FileName, ChainBytesFrn(tools, last, channels))) return false;
  chainState_.TlsNeedForSave = false;
  return true;
}

QByteArray TView2DForm::ChainBytesFrn(const std::vector<IChainTool*>& tools, IChainTool* last, int channels) {
  TMemoryStream stream;
  ToolChainLibrary()->SaveToolsFRN(stream, GetView2DByIndx(0), channels, static_cast<int32_t>(tools.size()));
  for (int c = 0; c < channels; ++c) {
    for (IChainTool* tool : tools) {
      tool->GetParam(c);
      tool->SaveToStream(stream);
    }
    if (last) last->GetParam(0);
  }
  return stream.Bytes();
}

void TView2DForm::SaveToolsSTCL() {
  // The last-used sets are not the profile's chain: writing them leaves the
  // profile's unsaved-chain mark as it was.
  const bool needForSave = chainState_.TlsNeedForSave;
  SaveTools(OwnFileInProgramFolder(QStringLiteral("stcl")), 0);
  SaveToolsFRN(OwnFileInProgramFolder(shell_.Layout->SimpleMode() ? QStringLiteral("dstcl") : QStringLiteral("bstcl")));
  chainState_.TlsNeedForSave = needForSave;
}

bool TView2DForm::SaveToolChain() {
  const T2Dview* first = GetView2DByIndx(0);
  const QString fileName = first ? first->Settings()->GetFileName() : QString();
  if (fileName.isEmpty()) return true;
  // A container of one channel keeps its chain where its reading looks for
  // it, beside the container.
  const bool container = ShowsContainer() || channels_.CountChannalView != 1;
  const QString chain = SideChainFileName(fileName, container);
  // A chain there that the window did not read or write is another profile's
  // (the profile's own save may have been answered No for it).
  if (!MayReplaceFilesNotNamed(fileName, FilesInTheWay({chain}, [this](const QString& f) { return OwnsFile(f); })))
    return false;
  return container ? SaveToolsFRN(chain) : SaveTools(chain, 0);
}

bool TView2DForm::KeepToolChainUnattended() {
  const T2Dview* first = GetView2DByIndx(0);
  const QString fileName = first ? first->Settings()->GetFileName() : QString();
  if (fileName.isEmpty()) return true;
  const bool container = ShowsContainer() || channels_.CountChannalView != 1;
  return KeepToolChainUnattended(SideChainFileName(fileName, container), container);
}

bool TView2DForm::KeepToolChainUnattended(const QString& wanted, bool container) {
  // Every message goes to the standard error instead of a box; a place an
  // earlier write of the chain failed at has been named and is passed over.
  TUnattendedMessages unattended;
  const TFurtherAttempt further(true, &file_.UnattendedFailed);
  const QString written = WriteSomewhere(
      wanted,
      [&](const QString& name) {
        // Another profile's chain in its place is not written over: the chain
        // goes to a free name beside.
        if (!MayReplaceFilesNotNamed(name, FilesInTheWay({name}, [this](const QString& f) { return OwnsFile(f); })))
          return false;
        return container ? SaveToolsFRN(name) : SaveTools(name, 0);
      },
      {}, file_.UnattendedFailed);
  const QString own = CleanFileName(wanted);
  const QString told = written == wanted ? Format(LoadResString(SToolChainKeptOwnFile), {own})
                       : written.isEmpty() ? Format(LoadResString(SToolChainKeptNowhere), {own})
                                           : Format(LoadResString(SToolChainKeptBeside), {own, written});
  TellUnattended(told);
  return !written.isEmpty();
}

// ---- Reading ----------------------------------------------------------------------------------

void TView2DForm::OpenSideToolChain(const QString& FileName, bool container) {
  const QString side = SideChainFileName(FileName, container);
  // Read into an empty chain, the chain is the profile's as it was saved
  // (none without a side file): nothing of it is left unsaved.
  if (ToolsTreeView->Items()->TopCount() == 0) chainState_.TlsNeedForSave = false;
  chainState_.LastChainRead = {};
  const TChainFileRead read = container ? OpenToolsFrn(side) : OpenTools(side);
  // An empty side file holds nothing that a save could lose.
  const bool holdsSomething = read != TChainFileRead::NotAChain || QFileInfo(side).size() > 0;
  if (read == TChainFileRead::NotAChain && holdsSomething)
    MessageDlg(Format(LoadResString(SToolChainUnknown), {side}), mtWarning, {mbOK}, 0);
  chainState_.UnreadSideFile = read != TChainFileRead::Whole && holdsSomething ? side : QString();
  chainState_.UnreadSideHold =
      chainState_.UnreadSideFile.isEmpty() ? THeldInPartShare() : THeldInPartShare(chainState_.UnreadSideFile);
  // A hold the other program cannot see leaves this window alone guarding
  // the file: said once for the run.
  if (QString why; !chainState_.UnreadSideFile.isEmpty() && TakeUnsharedHoldsNews(&why))
    MessageDlg(Format(LoadResString(SHeldInPartNotShared), {why}), mtWarning, {mbOK}, 0);
  // A chain read whole, or an empty file, loses nothing when a save writes
  // the window's chain over it: the file read, not one another program put
  // under its name since.
  if (chainState_.UnreadSideFile.isEmpty()) {
    if (chainState_.LastChainRead.Exists)
      file_.KnownFiles.Take(side, chainState_.LastChainRead);
    else
      file_.KnownFiles.Take(side);
  }
  SetButtonSimpleBackgroundRemoval();
}

void TView2DForm::OpenToolsSTCL() {
  OpenToolsFrn(ProgramFolder() + (shell_.Layout->SimpleMode() ? QStringLiteral("dstcl") : QStringLiteral("bstcl")));
  SetButtonSimpleBackgroundRemoval();
}

bool TView2DForm::ReadChainRecordHead(TStream& stream, const QString& FileName, int64_t& end, QString& name) {
  const int64_t start = stream.Position();
  const int64_t size = stream.Size();
  if (size - start < kMinRecordSize) {
    MessageDlg(Format(LoadResString(SToolChainCut), {FileName}), mtWarning, {mbOK}, 0);
    return false;
  }
  end = stream.ReadValue<int32_t>();
  if (end <= start || end > size) {
    MessageDlg(Format(LoadResString(SToolChainCut), {FileName}), mtWarning, {mbOK}, 0);
    return false;
  }
  name = AnsiToString(ReadShortAnsiString(stream));
  return true;
}

namespace {

// The palette name of a chain file's header into channel 0's settings.
void ReadChainPalette(TStream& stream, T2Dview* first) {
  const QString palette = AnsiToString(ReadShortAnsiString(stream));
  if (first) first->Settings()->PalName = palette;
}

}  // namespace

namespace {

// Tools whose records were not taken whole, each named once: told after the
// records were read, as a file read in part.
TChainFileRead ReportValuesNotRead(const QString& FileName, const QStringList& tools) {
  MessageDlg(Format(LoadResString(SToolChainValuesNotRead), {FileName, tools.join(QStringLiteral(", "))}), mtWarning,
             {mbOK}, 0);
  return TChainFileRead::Damaged;
}

// A tool's name as a message lists it.
QString Quoted(const QString& name) { return QStringLiteral("\"%1\"").arg(name); }

// Records of tools this version does not know (shown by their names, and
// dropped by a save of the window's chain), with the tools read in part if
// any: one message for the file, which is then held as read in part.
TChainFileRead ReportRecordsNotRead(const QString& FileName, const QStringList& unknown, const QStringList& inPart) {
  QString told = Format(LoadResString(SToolChainToolsUnknown), {FileName, unknown.join(QStringLiteral(", "))});
  if (!inPart.isEmpty())
    told += QStringLiteral("\r\n\r\n") +
            Format(LoadResString(SToolChainValuesNotRead), {FileName, inPart.join(QStringLiteral(", "))});
  MessageDlg(told, mtWarning, {mbOK}, 0);
  return TChainFileRead::Damaged;
}

// A chain file that is there but does not open (a named pipe, a device): told
// with the reason, as what was found.
TChainFileRead ReportChainNotOpened(const QString& FileName, const EFOpenError& e) {
  const QString reason = QString::fromStdString(e.Reason().empty() ? std::string(e.what()) : e.Reason());
  MessageDlg(Format(LoadResString(SToolChainNotOpened), {FileName, reason}), mtWarning, {mbOK}, 0);
  return TChainFileRead::NotOpened;
}

}  // namespace

TChainFileRead TView2DForm::ReadSingleChain(
    const QString& FileName, const std::function<void(std::unique_ptr<IChainTool>, const QString&, bool)>& add) {
  IToolChainLibrary* library = ToolChainLibrary();
  chainState_.LastChainRead = {};
  try {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
    chainState_.LastChainRead = stream.Opened();
    char magic[5] = {};
    bool records = false;
    bool current = false;
    bool oldest = false;
    if (stream.Read(magic, 5) == 5) {
      const QByteArray word(magic, 5);
      if (word == "TOOLS") {
        stream.ReadValue<int32_t>();
        stream.ReadValue<int32_t>();
        ReadChainPalette(stream, GetView2DByIndx(0));
        stream.ReadValue<uint8_t>();
        records = oldest = true;
      } else if (word == "TLS_3" || word == "TLS3U") {
        ReadChainPalette(stream, GetView2DByIndx(0));
        records = stream.ReadValue<uint8_t>() == 16;
        current = word == "TLS3U";
      }
    }
    if (!records) return TChainFileRead::NotAChain;
    int64_t end = 0;
    QString name;
    QStringList inPart;
    // Records of tools this version does not have are told as records not
    // read, whatever the form, so the chain is held as read in part and never
    // written back without them unless the user agrees. (The current forms
    // list them as missing tools too, which a save names.)
    QStringList unknown;
    while (stream.Position() < stream.Size()) {
      if (!ReadChainRecordHead(stream, FileName, end, name)) return TChainFileRead::Damaged;
      std::unique_ptr<IChainTool> tool = library ? library->GetTool(name, ChainViews()) : nullptr;
      if (tool && !library->ReadToolRecord(*tool, stream, end, current, 0) && !inPart.contains(name)) inPart << name;
      if (!tool && !unknown.contains(Quoted(name))) unknown << Quoted(name);
      stream.SetPosition(end);
      add(std::move(tool), name, oldest);
    }
    if (!unknown.isEmpty()) return ReportRecordsNotRead(FileName, unknown, inPart);
    return inPart.isEmpty() ? TChainFileRead::Whole : ReportValuesNotRead(FileName, inPart);
  } catch (const EFOpenError& e) {
    return ReportChainNotOpened(FileName, e);
  } catch (const EReadError&) {
    MessageDlg(Format(LoadResString(SToolChainCut), {FileName}), mtWarning, {mbOK}, 0);
    return TChainFileRead::Damaged;
  }
}

TChainFileRead TView2DForm::OpenTools(const QString& FileName) {
  if (!FileExists(FileName)) return TChainFileRead::Whole;
  chainState_.MissingTools.clear();
  const bool sideOfSets = FileName.contains(QLatin1String("stcl"), Qt::CaseInsensitive);
  const TChainFileRead read =
      ReadSingleChain(FileName, [&](std::unique_ptr<IChainTool> tool, const QString& name, bool oldest) {
    TTreeNode* node = nullptr;
    if (tool) {
      const QString caption = tool->GetCaption();
      node = AppendToolNode(std::move(tool));
      node->SetText(caption);
    } else {
      if (!oldest && !sideOfSets) chainState_.MissingTools += name + QStringLiteral("\r\n");
      node = ToolsTreeView->Items()->AddChildObject(nullptr, name, nullptr);
      PrepareBmpForNode(node);
    }
    chainState_.CurrentItem = node;
    PaintTreeNode();
  });
  chainState_.TlsNeedForSave = false;
  return read;
}

TChainFileRead TView2DForm::OpenToolsFrn(const QString& FileName) {
  if (!FileExists(FileName)) return TChainFileRead::Whole;
  chainState_.MissingTools.clear();
  IToolChainLibrary* library = ToolChainLibrary();
  const bool sideOfSets = FileName.contains(QLatin1String("bstcl"), Qt::CaseInsensitive) ||
                          FileName.contains(QLatin1String("dstcl"), Qt::CaseInsensitive);
  TTreeNodes* items = ToolsTreeView->Items();
  TChainFileRead read = TChainFileRead::NotAChain;
  chainState_.LastChainRead = {};
  try {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
    chainState_.LastChainRead = stream.Opened();
    char magic[6] = {};
    if (stream.Read(magic, 6) == 6 && QByteArray(magic, 6) == "BTLS5U") {
      ReadChainPalette(stream, GetView2DByIndx(0));
      if (stream.ReadValue<uint8_t>() < 2) {
        read = TChainFileRead::Whole;
        const int32_t countChannels = stream.ReadValue<int32_t>();
        const int32_t toolsPerChannel = stream.ReadValue<int32_t>();
        // Channels past the fifth are not read (told below); no count may
        // promise more records than the file can hold.
        const int64_t room = (stream.Size() - stream.Position()) / kMinRecordSize;
        const int channels = std::clamp(countChannels, 0, kChannelSlots);
        const int64_t perChannel = std::clamp<int64_t>(toolsPerChannel, 0, room);
        // Channel 0's nodes; the later channels' records go to the same tools.
        std::vector<TTreeNode*> appended;
        QStringList inPart;
        QStringList unknown;
        // The names the missing-tools list holds.
        QStringList missing;
        bool intact = true;
        for (int c = 0; c < channels && intact; ++c)
          for (int64_t k = 0; k < perChannel; ++k) {
            int64_t end = 0;
            QString name;
            if (!ReadChainRecordHead(stream, FileName, end, name)) {
              intact = false;
              read = TChainFileRead::Damaged;
              break;
            }
            std::unique_ptr<IChainTool> created;
            IChainTool* tool = nullptr;
            if (c == 0) {
              created = library ? library->GetTool(name, ChainViews()) : nullptr;
              tool = created.get();
            } else if (k < static_cast<int64_t>(appended.size())) {
              // The tool of channel 0's record k: the node appended for it.
              tool = GetToolInTreeIndx(name, IndexOfNode(appended[static_cast<size_t>(k)]));
            }
            if (tool) {
              const QString caption = tool->GetCaption();
              bool whole = library->ReadToolRecord(*tool, stream, end, true, c);
              // A tool has one caption, which each channel's record repeats:
              // another one in a later channel's record is not taken.
              if (c > 0 && tool->GetCaption() != caption) {
                tool->SetCaption(caption);
                whole = false;
              }
              if (!whole && !inPart.contains(name)) inPart << name;
            } else {
              // No tool takes the record: one this version does not have, or
              // in a later channel another than the first channel's at its
              // place. Either is left out by a save of the chain, which names
              // it, once, as left out.
              if (!sideOfSets && !missing.contains(name)) {
                missing << name;
                chainState_.MissingTools += name + QStringLiteral("\r\n");
              }
              if (!unknown.contains(Quoted(name))) unknown << Quoted(name);
            }
            if (c == 0) {
              TTreeNode* node = nullptr;
              if (created) {
                const QString caption = created->GetCaption();
                node = AppendToolNode(std::move(created));
                node->SetText(caption);
              } else {
                node = items->AddChildObject(nullptr, name, nullptr);
                PrepareBmpForNode(node);
              }
              appended.push_back(node);
              chainState_.CurrentItem = node;
              PaintTreeNode();
            }
            stream.SetPosition(end);
          }
        // What lies behind the records read (the tools of channels past the
        // window's, or bytes a copy appended) is not in the window: told, and
        // taken as a file read only up to a point, whose rewrite needs the
        // user's agreement.
        const int64_t readTo = stream.Position();
        if (intact && readTo < stream.Size()) {
          const QString behind = QString::number(stream.Size() - readTo);
          const QString told =
              countChannels > kChannelSlots
                  ? Format(LoadResString(SToolChainMoreChannels),
                           {FileName, countChannels, kChannelSlots, behind, QString::number(readTo)})
                  : Format(LoadResString(SToolChainBytesBehind), {FileName, behind, QString::number(readTo)});
          MessageDlg(told, mtWarning, {mbOK}, 0);
          read = TChainFileRead::Damaged;
        } else if (intact && !unknown.isEmpty()) {
          read = ReportRecordsNotRead(FileName, unknown, inPart);
        } else if (intact && !inPart.isEmpty()) {
          read = ReportValuesNotRead(FileName, inPart);
        }
      }
    }
  } catch (const EFOpenError& e) {
    read = ReportChainNotOpened(FileName, e);
  } catch (const EReadError&) {
    MessageDlg(Format(LoadResString(SToolChainCut), {FileName}), mtWarning, {mbOK}, 0);
    read = TChainFileRead::Damaged;
  }
  chainState_.TlsNeedForSave = false;
  return read;
}

// ---- Tool sets --------------------------------------------------------------------------------

namespace {

QString SetFolder() { return ProgramFolder() + QStringLiteral("setoftools/"); }

}  // namespace

void TView2DForm::SetOfToolsChange(const QString& Name, bool PathAdd) {
  ClearSetOfTools();
  PaintTree();
  Paint2D(0);
  chainState_.TlsNeedForSave = true;
  OpenToolsFrn(PathAdd ? SetFolder() + Name : Name);
  PaintTree();
  ChangeRadarInTools();
  Paint2D(0);
  chainState_.TlsNeedForSave = true;
  SetButtonSimpleBackgroundRemoval();
}

void TView2DForm::FreeToolSetBitBtnClick(TObject* /*Sender*/) {
  SetOfToolsChange(QString(), true);
  StencilComboBox->SetItemIndex(-1);
}

void TView2DForm::StencilComboBoxChange(TObject* /*Sender*/) {
  if (StencilComboBox->ItemIndex() >= 0) SetOfToolsChange(StencilComboBox->Text(), true);
}

void TView2DForm::SaveSetToolsBitBtnClick(TObject* /*Sender*/) {
  const QString folder = SetFolder();
  QDir().mkpath(folder);
  TSaveDialog dialog(nullptr);
  dialog.SetTitle(LoadResString(SSaveSetOfTools));
  dialog.SetFilter(QStringLiteral("Set of tools|*.bstcl"));
  dialog.SetDefaultExt(QStringLiteral(".bstcl"));
  dialog.SetOptions(TOpenOptions{ofOverwritePrompt});
  dialog.SetInitialDir(folder);
  dialog.OnFolderChange = [&dialog, folder](TObject*) { dialog.SetInitialDir(folder); };
  if (!dialog.Execute() || !SaveToolsFRN(dialog.FileName())) return;
  // Every radargram window of the main window lists the new set.
  bool listed = false;
  if (const auto* frame = dynamic_cast<const TForm*>(Owner()))
    for (int i = 0; i < frame->MDIChildCount(); ++i)
      if (auto* window = dynamic_cast<TView2DForm*>(frame->MDIChildren(i))) {
        window->FillSetOfToolsList();
        listed = listed || window == this;
      }
  if (!listed) FillSetOfToolsList();
  const int index = StencilComboBox->Items().indexOf(QFileInfo(dialog.FileName()).fileName());
  StencilComboBox->SetItemIndex(index);
}

void TView2DForm::FillSetOfToolsList() {
  const QDir folder(SetFolder());
  if (ToolChainLibrary()) {
    // Reading a set's header names a palette: the window's stays.
    T2Dview* first = GetView2DByIndx(0);
    const QString palette = first ? first->Settings()->PalName : QString();
    for (const QString& old : folder.entryList({QStringLiteral("*.stcl")}, QDir::Files, QDir::Name)) {
      const QString path = folder.filePath(old);
      // The old set is kept under its back name; one there already (an earlier
      // conversion's) leaves the set as it is.
      const QString back = ChangeFileExt(path, QStringLiteral(".back_stcl"));
      if (QFileInfo::exists(back) || QFileInfo(back).isSymLink()) continue;
      // The old set goes through a chain of its own: the window's chain stays.
      std::vector<std::unique_ptr<IChainTool>> scratch;
      ReadSingleChain(path, [&](std::unique_ptr<IChainTool> tool, const QString&, bool) {
        if (tool) scratch.push_back(std::move(tool));
      });
      std::vector<IChainTool*> tools;
      for (const auto& tool : scratch) tools.push_back(tool.get());
      // A set of the new form under its name is someone's: the converted set
      // goes beside it, never over it.
      const QString converted = FreeFileNameBeside(ChangeFileExt(path, QString()), QStringLiteral(".bstcl"));
      // The new set is whole before the old one is moved aside; where it
      // cannot be moved, the new one goes again (it would be made once more
      // at the next listing), and the old set stays as it was.
      if (!WriteChainFile(converted, ChainBytesFrn(tools, tools.empty() ? nullptr : tools.back(), kChannelSlots)))
        continue;
      if (!RenameFile(path, back)) DeleteFile(converted);
      StencilComboBox->SetItemIndex(-1);
    }
    if (first) first->Settings()->PalName = palette;
  }
  QStringList sets = folder.entryList({QStringLiteral("*.bstcl")}, QDir::Files, QDir::Name);
  sets.sort(Qt::CaseInsensitive);
  StencilComboBox->SetItems(sets);
}

TTreeNodes* TView2DForm::ToolNodes() const { return ToolsTreeView ? ToolsTreeView->Items() : nullptr; }

void TView2DForm::SelectChainTool(TTreeNode* node, IChainTool* tool) {
  chainState_.CurrentItem = node;
  chainState_.CurTool = tool;
}

void TView2DForm::ChainChangedOutsideSet() {
  chainState_.TlsNeedForSave = true;
  if (StencilComboBox) StencilComboBox->SetItemIndex(-1);
}
