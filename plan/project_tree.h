#pragma once
// The records of the project tree's nodes and the tree's pictures.
//
// Every node of the project window's tree carries a TPrjNodeData; the window
// owns them and releases them all when it rebuilds the tree.

#include "platform/ui/graphics.h"

#include <QString>

#include <cstdint>

class TImageList;

// What a node stands for (TPrjNodeData::Kind).
enum TPrjNodeKind : int32_t {
  nkProject = 0,
  nkSite = 1,
  nkProfile = 2,
  nkObjMarker = 3,
  nkSurfMarker = 4,
  nkScans = 5,  // the depth-slice folder
  nkScan = 6,
  nkPolyLine = 7,
};

struct TPrjNodeData {
  // The project, site, profile, scan or polyline; the profile for object and
  // surface markers; nullptr for the depth-slice folder.
  void* Object = nullptr;
  int32_t Kind = nkProject;
  // Position in its list (site, profile within its site, scan, marker within
  // its profile); -1 for the folder.
  int32_t Index = -1;
};

// Tree pictures by number.
namespace tree_images {
constexpr int kProject = 1;
constexpr int kSite = 2;
constexpr int kProfile = 3;
constexpr int kRightNeighbour = 4;
constexpr int kSelected = 5;
constexpr int kLeftNeighbour = 6;
constexpr int kMissingFile = 21;
constexpr int kSurfMarker = 23;
constexpr int kPolyLine = 32;
constexpr int kGroupMissingFile = 47;
constexpr int kGroupMasterMissingFile = 52;
constexpr int kMoveToSite = 53;
constexpr int kScansShown = 55;
constexpr int kScansHidden = 56;
constexpr int kSliceShown = 57;
constexpr int kSliceHidden = 58;
constexpr int kHiddenProfile = 59;
constexpr int kCount = 60;
}  // namespace tree_images

// Fills images with the tree's 60 pictures of 16 x 16 pixels.
void FillTreeImages(TImageList& images);
// State pictures: 0 none, 1 the mark of a site's reference profile.
void FillTreeStateImages(TImageList& images);
// The group picture of a plain profile picture: 3, 4, 5, 6, 21 become 43 .. 47,
// and a master channel's add 5; other pictures stay.
int32_t GroupImageOf(int32_t image, bool master);

class TScan;
// A slice node's caption: "Depth=0.50" or, for a slice set, "Depth=0.50..0.20".
QString ScanNodeText(const TScan& scan);
