/*
 * Edits, saves and loads polylines and the list that holds them. Edits check their index, change
 * the nodes or settings and then raise the change flag through the helpers in markers_channel.
 * Each polyline points back to the list holding it, and the list's entries point to the polylines,
 * so both sides must be updated together. Saving and loading share one field order, and the list
 * delegates each record to its polyline.
 */
#include "profiledata/polyline_markers.h"

#include "profiledata/markers_channel.h"
#include "profiledata/stream_strings.h"

#include <algorithm>

namespace mc = markers_channel;

namespace {

// These bytes are written as zeros and skipped on reading, but they count towards the record's
// size.
constexpr int ReservedPolylineBytes = 16;
// Node count, colour, two widths, an empty comment's length byte, reserved bytes.
constexpr int64_t MinPolylineBytes = 4 + 4 + 4 + 4 + 1 + ReservedPolylineBytes;
// Two 32-bit coordinates per node, as written by SaveToStream.
constexpr int64_t NodeBytes = 8;

}  // namespace

// ---- TPolyLineMarkersData ----------------------------------------------------------

TPolyLineMarkersData::~TPolyLineMarkersData() {
  // The pointer is safe to follow here because a list clears it in its polylines before it goes
  // away itself.
  if (FHolder) FHolder->Forget(this);
}

void TPolyLineMarkersData::MarkChanged() const { mc::MarkChanged(*this); }

bool TPolyLineMarkersData::GetPolyLineMarker(int index, TPoint& node) const {
  if (index < 0 || index >= Count()) return false;
  node = FNodes[static_cast<size_t>(index)];
  return true;
}

void TPolyLineMarkersData::SetPolyLineMarker(int index, TPoint node) {
  if (index < 0 || index >= Count()) return;
  FNodes[static_cast<size_t>(index)] = node;
  MarkChanged();
}

int TPolyLineMarkersData::AddMark(int afterPoint, int32_t x, int32_t y) {
  if (afterPoint < -1 || afterPoint >= Count()) return Count();
  // Inserting before index afterPoint + 1 puts the node behind afterPoint: with 3 nodes, -1 gives
  // index 0, 0 gives index 1 and 2 appends.
  FNodes.insert(FNodes.begin() + (afterPoint + 1), TPoint{x, y});
  MarkChanged();
  return Count();
}

int TPolyLineMarkersData::AddinMerters(int afterPoint, [[maybe_unused]] const QString& comment, long double depth,
                                       long double x) {
  return AddMark(afterPoint, mc::TraceWithShift(*this, x), mc::SampleAtDepth(*this, depth));
}

int TPolyLineMarkersData::AddInMetersWithoutShift(int afterPoint, [[maybe_unused]] const QString& comment,
                                                  long double depth, long double x) {
  return AddMark(afterPoint, mc::PolylineTraceWithoutShift(*this, x), mc::SampleAtDepth(*this, depth));
}

void TPolyLineMarkersData::DeleteMark(int index) {
  if (index < 0 || index >= Count()) return;
  FNodes.erase(FNodes.begin() + index);
  MarkChanged();
}

void TPolyLineMarkersData::MoveNode(int iNode, int32_t x, int32_t y) {
  // With 3 nodes any negative index becomes 2.
  if (iNode < 0) iNode = Count() - 1;  // -1 on an empty polyline: ignored below
  SetPolyLineMarker(iNode, TPoint{x, y});
}

void TPolyLineMarkersData::SetMarkColor(TColor value) {
  // Setting the same colour again neither raises the change flag nor rewrites the defaults.
  if (value == FMarkColor) return;
  FMarkColor = value;
  MarkChanged();
  mc::SaveDefaults(*this);
}

void TPolyLineMarkersData::SetWeight(int32_t value) {
  if (value == FWeight) return;
  FWeight = value;
  MarkChanged();
  mc::SaveDefaults(*this);
}

void TPolyLineMarkersData::SetComment(const QString& value) {
  // Cutting comes before comparing, so a long text whose kept part equals the current comment is
  // no change.
  const QString cut = mc::CutComment(value);
  if (cut == FComment) return;
  FComment = cut;
  MarkChanged();
}

void TPolyLineMarkersData::SaveToStream(TStream& stream) const {
  stream.WriteValue<uint32_t>(static_cast<uint32_t>(FNodes.size()));
  stream.WriteValue<TColor>(FMarkColor);
  stream.WriteValue<int32_t>(FWeight);
  stream.WriteValue<int32_t>(FWeight);
  WriteShortWideString(stream, FComment);
  const char reserved[ReservedPolylineBytes] = {};
  stream.WriteBuffer(reserved, sizeof reserved);
  for (const TPoint& node : FNodes) {
    stream.WriteValue<int32_t>(node.X);
    stream.WriteValue<int32_t>(node.Y);
  }
}

void TPolyLineMarkersData::SaveNilToStream(TStream& stream) const {
  // A node count of 0 makes LoadFromStream stop after the reserved bytes, so no nodes follow them.
  stream.WriteValue<uint32_t>(0);
  stream.WriteValue<TColor>(FMarkColor);
  stream.WriteValue<int32_t>(FWeight);
  stream.WriteValue<int32_t>(FWeight);
  WriteShortWideString(stream, FComment);
  const char reserved[ReservedPolylineBytes] = {};
  stream.WriteBuffer(reserved, sizeof reserved);
}

void TPolyLineMarkersData::LoadFromStream(TStream& stream) {
  FNodes.clear();
  const auto count = stream.ReadValue<uint32_t>();
  const auto color = stream.ReadValue<TColor>();
  stream.ReadValue<int32_t>();  // first copy of the width; the second stays
  const auto weight = stream.ReadValue<int32_t>();
  const QString comment = ReadShortWideString(stream);
  char reserved[ReservedPolylineBytes];
  stream.ReadBuffer(reserved, sizeof reserved);
  // Assigned directly, not through the setters, so loading neither raises the change flag nor
  // overwrites the default settings. The fixed fields are all read first, so a stream that ends
  // within them leaves the old colour, width and comment.
  FMarkColor = color;
  FWeight = weight;
  FComment = mc::CutComment(comment);

  // The count comes from the stream, so it is checked before memory is reserved for that many
  // nodes.
  mc::CheckStoredCount(stream, count, NodeBytes);
  std::vector<TPoint> nodes(count);
  for (TPoint& node : nodes) {
    node.X = stream.ReadValue<int32_t>();
    node.Y = stream.ReadValue<int32_t>();
  }
  // Nodes are taken over only once all are read; a failure midway leaves the polyline empty, not
  // partly filled.
  FNodes = std::move(nodes);
}

// ---- TPolyLineMarkersArray ---------------------------------------------------------

TPolyLineMarkersArray::~TPolyLineMarkersArray() { Release(); }

void TPolyLineMarkersArray::MarkChanged() const { mc::MarkChanged(*this); }

bool TPolyLineMarkersArray::Holds(const TPolyLineMarkersData* polyline) const {
  return std::find(FItems.begin(), FItems.end(), polyline) != FItems.end();
}

// Leaves the polyline's FHolder alone: the caller is either destroying the polyline or about to
// give it a new holder.
void TPolyLineMarkersArray::Forget(TPolyLineMarkersData* polyline) { std::erase(FItems, polyline); }

bool TPolyLineMarkersArray::Release() {
  if (FItems.empty()) return false;
  // Without this, a polyline outliving the list would call Forget on a destroyed object.
  for (TPolyLineMarkersData* item : FItems) item->FHolder = nullptr;
  FItems.clear();
  return true;
}

TPolyLineMarkersData* TPolyLineMarkersArray::AddPolyLine(TColor color, const QString& comment) {
  auto* polyline = new TPolyLineMarkersData(Owner());
  FItems.push_back(polyline);
  polyline->FHolder = this;
  polyline->SetMarkColor(color);
  polyline->SetComment(comment);
  // Needed besides the setters, which stay silent when the colour is the initial clRed and the
  // comment is empty.
  MarkChanged();
  return polyline;
}

TPolyLineMarkersData* TPolyLineMarkersArray::GetPolyLineMarkersArray(int index) const {
  return InRange(index) ? FItems[static_cast<size_t>(index)] : nullptr;
}

void TPolyLineMarkersArray::SetPolyLineMarkersArray(int index, TPolyLineMarkersData* polyline) {
  if (!InRange(index) || !polyline) return;
  TPolyLineMarkersData*& entry = FItems[static_cast<size_t>(index)];
  if (polyline != entry) {
    // Forget alters the other list's vector, so the reference entry into this one stays valid.
    if (polyline->FHolder && polyline->FHolder != this) polyline->FHolder->Forget(polyline);
    TPolyLineMarkersData* old = entry;
    entry = polyline;
    polyline->FHolder = this;
    // The same polyline may stand in several entries. Replacing entry 0 of {A, B, A} by C leaves A
    // held at index 2, so A keeps its holder.
    if (!Holds(old)) old->FHolder = nullptr;
  }
  MarkChanged();
}

void TPolyLineMarkersArray::DeletePolyLineData(int index) {
  if (!InRange(index)) return;
  TPolyLineMarkersData* polyline = FItems[static_cast<size_t>(index)];
  FItems.erase(FItems.begin() + index);
  if (!Holds(polyline)) polyline->FHolder = nullptr;
  MarkChanged();
}

int32_t TPolyLineMarkersArray::GetRegimeCursorForAll(int32_t x, int32_t y, int32_t& kind, int32_t& node,
                                                     int32_t& polyline) const {
  kind = pcNone;
  node = -1;
  polyline = -1;
  for (int i = 0; i < Count(); ++i) {
    // Each call resets kind and node, so a miss leaves no stale result for the final return.
    if (FItems[static_cast<size_t>(i)]->GetRegimeCursor(x, y, kind, node) > pcNone) {
      polyline = i;
      return kind;
    }
  }
  return kind;
}

void TPolyLineMarkersArray::SaveToStream(TStream& stream) const {
  stream.WriteValue<uint32_t>(static_cast<uint32_t>(FItems.size()));
  for (const TPolyLineMarkersData* item : FItems) item->SaveToStream(stream);
}

void TPolyLineMarkersArray::SaveNilToStream(TStream& stream) { stream.WriteValue<uint32_t>(0); }

void TPolyLineMarkersArray::LoadFromStream(TStream& stream) {
  bool changed = Release();
  std::vector<TPolyLineMarkersData*> read;
  try {
    const auto count = stream.ReadValue<uint32_t>();
    // The smallest polyline takes 33 bytes, so a count of 3 needs at least 99.
    mc::CheckStoredCount(stream, count, MinPolylineBytes);
    for (uint32_t i = 0; i < count; ++i) {
      auto* polyline = new TPolyLineMarkersData(Owner());
      // Stored before its fields are read, so that the handler also frees the polyline whose
      // reading failed.
      read.push_back(polyline);
      polyline->LoadFromStream(stream);
    }
  } catch (...) {
    // Nobody else has seen these: they are ours to free.
    for (TPolyLineMarkersData* polyline : read) polyline->Free();
    // The old entries are already gone, so a failed load still counts as a change if there were
    // any.
    if (changed) MarkChanged();
    throw;
  }
  // Set only after every record is read; until then the polylines have no holder, and freeing them
  // touches no list.
  for (TPolyLineMarkersData* polyline : read) polyline->FHolder = this;
  FItems = std::move(read);
  // Loading an empty list over an empty one changes nothing and raises no flag.
  if (changed || !FItems.empty()) MarkChanged();
}
