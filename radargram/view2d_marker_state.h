#pragma once
// The marker editing state of a radargram window: the marker a drag holds, the
// mouse tool the Objects page chose, the channel whose tree changed last, the
// colour and icon cache of new markers, and the visibility switches the marker
// frames set. The window's handlers use it on the user-interface thread.

#include "platform/ui/control_types.h"
#include "profiledata/gpr_constants.h"

#include <cstdint>

// The Objects page's mouse tool, by the button that is down.
enum TMarkerCursorAction : uint8_t { maNone, maAddObject, maDelete, maAddSurface, maAddPolyLine };

struct TView2DMarkerState {
  // The marker a click picked for a drag (tmNoObject: none), the channel it
  // belongs to and its index in that channel's list of its kind.
  TTypeMarker MoveObj = tmNoObject;
  int MoveIndxProfObj = -1;
  int MoveIndxSelObj = -1;
  TMarkerCursorAction TpCursorAction = maNone;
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

  // A marker is held only with its kind, channel and index all set.
  bool HoldsMarker() const { return MoveObj != tmNoObject && MoveIndxProfObj >= 0 && MoveIndxSelObj >= 0; }
  void Hold(TTypeMarker kind, int channel, int index) {
    MoveObj = kind;
    MoveIndxProfObj = channel;
    MoveIndxSelObj = index;
  }
  void Release() { Hold(tmNoObject, -1, -1); }
};
