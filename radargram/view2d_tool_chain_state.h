#pragma once
// The tool chain's state in a radargram window: whether the chain differs from
// its file, whether a run may start, the shown tool dialog, the stop request of
// a running tool, and the records of a read chain whose tool is missing. The
// window's chain handlers use it on the user-interface thread; a running tool
// reads Br between traces through its host (tools/window_tool_host.h).

#include "platform/ipc/held_in_part_share.h"
#include "platform/rtl/disk_stamp.h"

#include <QString>

#include <cstdint>

class IChainTool;
class TTreeNode;

struct TView2DToolChainState {
  // The chain changed since it was read or written: closing asks to save it.
  bool TlsNeedForSave = false;
  // A chain run may start (no tool dialog holds the window).
  bool ToolUnabled = true;
  // A tool's dialog is shown.
  bool VisibleToolWnd = false;
  // Stop request of the running tool or correction ("Cancel").
  bool Br = false;
  // The selected chain node.
  TTreeNode* CurrentItem = nullptr;
  // The tool whose dialog was opened last; not owned.
  IChainTool* CurTool = nullptr;
  // Names of chain records whose tool could not be created, each followed by CR LF.
  QString MissingTools;
  // The side chain file of the opened profile when it held something that
  // could not be read (not a chain, damaged, or not a file that opens); empty
  // otherwise. Writing the chain over it needs the user's agreement.
  QString UnreadSideFile;
  // That file held in part as every program of the user sees it, while the
  // window holds it: the planning program's batch processing leaves it as it
  // is (platform/ipc/held_in_part_share.h).
  THeldInPartShare UnreadSideHold;
  // The chain file the last chain read read, as its open file showed it
  // (whatever its name leads to by now).
  TDiskStamp LastChainRead;
};

// What reading a chain file found.
enum class TChainFileRead : uint8_t {
  Whole,      // every record, or no file at all
  NotAChain,  // no known chain header (an empty file too)
  Damaged,    // it ends inside a record; the records before were read
  NotOpened,  // there, but not a file that opens
};
