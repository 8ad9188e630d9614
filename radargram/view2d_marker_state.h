#pragma once
// The marker editing state of a radargram window: the marker a drag holds, the
// mouse tool the Objects page chose, the channel whose tree changed last, the
// colour and icon cache of new markers, and the visibility switches the marker
// frames set. The window's handlers use it on the user-interface thread.

#include "platform/ui/control_types.h"
#include "profiledata/gpr_constants.h"

struct TView2DMarkerState {
  // The marker a drag moves (tmNoObject: none), its index in the channel's
  // marker list and, for a polyline, the node's index.
  TTypeMarker MoveObj = tmNoObject;
  int MoveIndxProfObj = -1;
  int MoveIndxSelObj = -1;
  // The Objects page's mouse tool: 0 none, else the add or delete mode of the
  // buttons.
  int TpCursorAction = 0;
  // The colour of the last generated marker icon and its image index (a cache
  // of one entry).
  TColor PredMarkerColor = 0xFFFFFF;
  int PredMarkerImageIndex = -1;
  // The channel whose tree changed last: the marker frames edit its markers.
  int LastNumTreeView = 0;
  // What the charts show of each marker kind and its comments.
  bool ShowSurfaceMarkers = true;
  bool ShowComentsSurfaceMarkers = true;
  bool ShowObjectMarkers = true;
  bool ShowComentsObjectMarkers = true;
  bool ShowPolyLineMarkers = true;
  bool ShowPolyLineComments = true;
};
