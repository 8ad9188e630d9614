/*
 * Turns a set of record fields into the bytes of a channel record, in the WGPR layout or one of
 * two DEZO layouts, and reads a version 42 WGPR header back into the same fields. Each builder
 * writes zeros for the record end and header end, appends the fields in file order with the later
 * ones depending on the version, and patches both ends once the sizes are known. The parser walks
 * the same order and throws on the first disagreement, so a change to the version 42 layout has to
 * be made on both sides. The remaining helpers prepare field sets for the builders or alter a
 * finished record.
 */
#pragma once
// Builders of channel records from the record layouts, and a parser of the current
// header (see record_fixtures.h).

#include "tests/profiledata/record_fixtures.h"

#include <algorithm>

namespace record_fixtures {

namespace detail {

// The group is stored twice, and the parser throws when the two copies differ. Records before
// version 40 have neither copy.
inline void PutSurface(TBytes& b, const TSurfaceFields& m, bool groups) {
  b.I32(m.trace).Wide(m.comment);
  if (groups) b.I32(m.group).I32(m.group);
}

// The sample is stored a second time behind the colour, and the parser requires both to be equal.
// The two group fields are different values here, unlike those of a surface marker.
inline void PutObject(TBytes& b, const TObjectFields& m, bool groups) {
  b.I32(m.trace).I32(m.sample).Wide(m.comment).I32(m.color).I32(m.sample);
  if (groups) b.I32(m.objectGroup).I32(m.group);
}

// The node count comes first but the nodes last, behind the doubled weight, the comment and 16
// zero bytes. Two nodes with an empty comment take 16 + 1 + 16 + 16 = 49 bytes.
inline void PutPolyline(TBytes& b, const TPolylineFields& p) {
  b.U32(static_cast<uint32_t>(p.nodes.size())).I32(p.color).I32(p.weight).I32(p.weight).Wide(p.comment);
  b.Raw(QByteArray(16, '\0'));
  for (const TPoint& n : p.nodes) b.I32(n.X).I32(n.Y);
}

// Reads the little-endian fields of a byte array; throws at its end.
class TReader {
public:
  TReader(const QByteArray& bytes, int64_t at) : bytes_(bytes), at_(at) {}
  template <typename T>
  T Get() {
    // Copying avoids a misaligned read, since fields follow each other without padding. The bytes
    // are taken as they stand, so this relies on a little-endian host.
    T value;
    std::memcpy(&value, Take(sizeof(T)).constData(), sizeof(T));
    return value;
  }
  QByteArray Take(int64_t n) {
    // A negative n must be refused here: QByteArray::mid would return the whole rest for it, and
    // at_ would move backwards. With 10 bytes and at_ at 8, Take(4) throws and leaves at_ at 8.
    if (n < 0 || at_ + n > bytes_.size()) throw std::runtime_error("record ends early");
    QByteArray out = bytes_.mid(at_, n);
    at_ += n;
    return out;
  }
  QString Wide() {
    // The length byte counts 16-bit units and not bytes, so a text of 3 characters takes 1 + 6
    // bytes.
    const int n = Get<uint8_t>();
    QString text;
    for (int i = 0; i < n; ++i) text.append(QChar(Get<uint16_t>()));
    return text;
  }
  int64_t At() const { return at_; }

private:
  // Held by reference, so the byte array must outlive the reader.
  const QByteArray& bytes_;
  int64_t at_;
};

}  // namespace detail

// The two ends and the offsets given back through `at` count from the start of the returned array,
// prefix included. recordEnd and headerEnd replace the computed ends, for records that must lie
// about their size. Offsets of fields that version v does not have are left as they were.
inline QByteArray BuildWgpr(const TRecordFields& f, uint8_t v, const QByteArray& prefix = {},
                            std::optional<uint32_t> recordEnd = std::nullopt,
                            std::optional<uint32_t> headerEnd = std::nullopt, TWgprOffsets* at = nullptr) {
  // Gives `o` something to refer to when the caller wants no offsets, so the code below can store
  // them without asking.
  TWgprOffsets unused;
  TWgprOffsets& o = at ? *at : unused;
  TBytes b;
  b.Raw(prefix);
  const int64_t begin = b.Size();
  b.Text("WGPR").U32(0).U32(0).U8(v).U8(f.typeGPR).Wide(f.comments).I32(f.speedLight).U8(f.spanIndex);
  b.F64(f.spanWidth);
  o.longTrace = b.Size();
  b.I32(f.longTrace).U8(f.overStep).U8(f.stacking).U8(f.wasFlip);
  // Version 37 has two bytes more in the middle of the header, this one and the direction below,
  // so the fields behind them lie at other places than in version 36.
  if (v >= 37) b.U8(f.wasFlipVert);
  b.U8(f.runMode).F64(f.wheelStep).U16(f.wheelMult).U8(f.topoType).I32(f.nullShift);
  b.I32(f.x).I32(f.y).I32(f.z);
  for (double g : f.g) b.F64(g);
  if (v >= 37) b.U8(f.direction);
  o.incl = b.Size();
  // This count takes 64 bits; the counts of the other tables take 32.
  b.I64(static_cast<int64_t>(f.incl.size()));
  for (const TInclRecord& r : f.incl) b.Put(r);
  b.F64(f.zeroAngle).F64(f.calibrationQuality);
  if (v >= 33) {
    o.topo = b.Size();
    b.U32(static_cast<uint32_t>(f.topo.size()));
    for (const TMarkTopo& t : f.topo) b.I32(t.value).I32(t.ShiftHor).I32(t.ShiftVer).Wide(t.title);
  }
  if (v >= 34) {
    o.nmea = b.Size();
    // Version 34 stores the NMEA text with a one-byte length, later versions with a 32-bit one, so
    // a text beyond 255 bytes needs version 35 or higher.
    if (v == 34) {
      b.ShortAnsi(f.nmea);
    } else {
      b.LongAnsi(f.nmea);
    }
    o.palette = b.Size();
    b.U32(static_cast<uint32_t>(f.palette.size()));
    for (const TPalettePoint& p : f.palette) b.I32(p.X).I32(p.cl);
    // The third byte only says whether a picture follows. Its length is not stored beside it; a
    // reader takes it from the picture's own file header.
    b.U8(f.proportional).U8(f.topocorrection).U8(f.picture.isEmpty() ? 0 : 1);
    o.picture = b.Size();
    b.Raw(f.picture);
    o.zeroLevel = b.Size();
    b.I32(static_cast<int32_t>(f.zeroLevel.size()));
    for (const TZeroLevelPoint& p : f.zeroLevel) b.F64(p.X).F64(p.Y);
  }
  if (v >= 36) o.range = b.Size();
  if (v >= 36) b.I32(f.minTrace).I32(f.maxTrace).U16(f.serNum);
  if (v >= 38) b.I32(f.azimuth).I32(f.angle);
  if (v >= 39) {
    b.U8(f.advanceStacking).I32(f.stackingCurve).I32(f.stackingVolume);
    o.surface = b.Size();
    b.U32(static_cast<uint32_t>(f.surface.size()));
    for (const TSurfaceFields& m : f.surface) detail::PutSurface(b, m, v >= 40);
    o.objects = b.Size();
    // The default colour and four zero bytes stand once between the count and the markers, even
    // when there are no markers.
    b.U32(static_cast<uint32_t>(f.objects.size())).I32(f.objectDefaultColor).U32(0);
    for (const TObjectFields& m : f.objects) detail::PutObject(b, m, v >= 40);
  }
  if (v >= 41) {
    o.polylines = b.Size();
    b.U32(static_cast<uint32_t>(f.polylines.size()));
    for (const TPolylineFields& p : f.polylines) detail::PutPolyline(b, p);
  }
  if (v >= 42) b.Extended(f.nrmCoef);
  // Taken before the raw block is appended, so the raw block is exactly the bytes from the header
  // end to the record end.
  const auto end = static_cast<uint32_t>(b.Size());
  b.Raw(f.raw);
  b.PatchU32(begin + 4, recordEnd.value_or(static_cast<uint32_t>(b.Size())));
  b.PatchU32(begin + 8, headerEnd.value_or(end));
  return b.data;
}

inline QByteArray BuildDezo16(const TRecordFields& f, uint8_t v, bool dataFile) {
  TBytes b;
  b.Text("DEZO").U32(0).U32(0).U8(v).U8(f.typeGPR).ShortAnsi(f.comments.toLatin1()).I32(f.speedLight);
  b.U8(f.spanIndex).F64(f.spanWidth).I32(f.longTrace).U8(f.overStep).U8(f.stacking).U8(f.wasFlip).U8(f.runMode);
  b.F64(f.wheelStep).U16(f.wheelMult).U8(f.topoType).I32(f.nullShift).I32(f.x).I32(f.y).I32(f.z);
  if (v >= 17) {
    for (double g : f.g) b.F64(g);
    // Only a data file has the inclinometer table, so from version 17 on the version alone does
    // not tell the header's length.
    if (dataFile) {
      b.I64(static_cast<int64_t>(f.incl.size()));
      for (const TInclRecord& r : f.incl) b.Put(r);
    }
  }
  if (v >= 18) b.F64(f.zeroAngle).F64(f.calibrationQuality);
  const auto end = static_cast<uint32_t>(b.Size());
  b.Raw(f.raw);
  b.PatchU32(4, static_cast<uint32_t>(b.Size()));
  b.PatchU32(8, end);
  return b.data;
}

inline QByteArray BuildDezo2(const TRecordFields& f, const TOldDezoFields& old, uint8_t v, bool withZ) {
  TBytes b;
  b.Text("DEZO").U32(0).U32(0).U8(v).ShortAnsi(f.comments.toLatin1()).U8(f.spanIndex);
  b.I32(old.start).I32(old.stop).I32(f.longTrace).I32(old.overStepWord).I32(old.stackingWord).I32(f.speedLight);
  b.I32(static_cast<int32_t>(old.windows.size()));
  for (uint16_t w : old.windows) b.U16(w);
  b.I32(static_cast<int32_t>(old.skipped.size())).Raw(old.skipped);
  b.I32(static_cast<int32_t>(old.marks.size()));
  for (const TOldDezoFields::TMark& m : old.marks) {
    // The size of a mark depends on the version: 2 bytes in version 2, a title from 3 on, two
    // shifts from 4 on. With a title of 3 characters, a mark of version 4 takes 2 + 4 + 1 + 3 = 10
    // bytes.
    b.I16(m.value);
    if (v >= 4) b.I16(m.shiftHor).I16(m.shiftVer);
    if (v >= 3) b.ShortAnsi(m.title);
  }
  if (v >= 5) b.U8(old.unitMinusOne);
  if (v >= 6) b.I32(old.wheelStepWord);
  if (v >= 8) b.I32(old.nullShift).U8(old.wasFlip);
  if (v >= 9) {
    b.I32(old.x).I32(old.y);
    // Version 9 headers are built with or without z under the same version number, so the two
    // differ only in where the header ends.
    if (withZ) b.I32(old.z);
  }
  const auto end = static_cast<uint32_t>(b.Size());
  b.Raw(f.raw);
  b.PatchU32(4, static_cast<uint32_t>(b.Size()));
  b.PatchU32(8, end);
  return b.data;
}

// Reads the version 42 layout whatever the version byte says, so it must be given only such
// records. `begin` is the record's place in the array; the ends stored in the record have to count
// from the array's start.
inline TParsedHeader ParseWgpr42(const QByteArray& bytes, int64_t begin = 0) {
  detail::TReader r(bytes, begin);
  if (r.Take(4) != "WGPR") throw std::runtime_error("no WGPR magic");
  TParsedHeader h;
  TRecordFields& f = h.fields;
  h.recordEnd = r.Get<uint32_t>();
  h.headerEnd = r.Get<uint32_t>();
  h.version = r.Get<uint8_t>();
  f.typeGPR = r.Get<uint8_t>();
  f.comments = r.Wide();
  f.speedLight = r.Get<int32_t>();
  f.spanIndex = r.Get<uint8_t>();
  f.spanWidth = r.Get<double>();
  f.longTrace = r.Get<int32_t>();
  f.overStep = r.Get<uint8_t>();
  f.stacking = r.Get<uint8_t>();
  f.wasFlip = r.Get<uint8_t>() != 0;
  f.wasFlipVert = r.Get<uint8_t>() != 0;
  f.runMode = r.Get<uint8_t>();
  f.wheelStep = r.Get<double>();
  f.wheelMult = r.Get<uint16_t>();
  f.topoType = r.Get<uint8_t>();
  f.nullShift = r.Get<int32_t>();
  f.x = r.Get<int32_t>();
  f.y = r.Get<int32_t>();
  f.z = r.Get<int32_t>();
  for (double& g : f.g) g = r.Get<double>();
  f.direction = r.Get<uint8_t>();
  f.incl.resize(static_cast<size_t>(r.Get<int64_t>()));
  for (TInclRecord& rec : f.incl) rec = r.Get<TInclRecord>();
  f.zeroAngle = r.Get<double>();
  f.calibrationQuality = r.Get<double>();
  // A record built with topography marks is therefore refused here, although BuildWgpr can write
  // them.
  if (r.Get<uint32_t>() != 0) throw std::runtime_error("topography marks are never written");
  f.nmea = r.Take(r.Get<int32_t>());
  f.palette.resize(r.Get<uint32_t>());
  // The braces matter: they guarantee that the two reads happen from left to right, which the
  // arguments of a function call would not. The points and nodes below rely on the same rule.
  for (TPalettePoint& p : f.palette) p = {r.Get<int32_t>(), r.Get<int32_t>()};
  h.proportionalAt = r.At();
  f.proportional = r.Get<uint8_t>();
  f.topocorrection = r.Get<uint8_t>() != 0;
  h.pictureFlag = r.Get<uint8_t>() == 1;
  // The fields start with the defaults of TRecordFields, so without a picture flag this one has to
  // be emptied explicitly.
  f.picture.clear();
  if (h.pictureFlag) {
    // A second reader looks up the size, 2 bytes in behind the signature, so `r` stays at the
    // picture's start and then takes the whole image, headers included.
    detail::TReader peek(bytes, r.At() + 2);
    f.picture = r.Take(peek.Get<uint32_t>());  // the size field of the file header
  }
  h.zeroLevelAt = r.At();
  f.zeroLevel.resize(static_cast<size_t>(r.Get<int32_t>()));
  for (TZeroLevelPoint& p : f.zeroLevel) p = {r.Get<double>(), r.Get<double>()};
  h.rangeAt = r.At();
  f.minTrace = r.Get<int32_t>();
  f.maxTrace = r.Get<int32_t>();
  f.serNum = r.Get<uint16_t>();
  f.azimuth = r.Get<int32_t>();
  f.angle = r.Get<int32_t>();
  f.advanceStacking = r.Get<uint8_t>() != 0;
  f.stackingCurve = r.Get<int32_t>();
  f.stackingVolume = r.Get<int32_t>();
  f.surface.resize(r.Get<uint32_t>());
  for (TSurfaceFields& m : f.surface) {
    m.trace = r.Get<int32_t>();
    m.comment = r.Wide();
    m.group = r.Get<int32_t>();
    if (r.Get<int32_t>() != m.group) throw std::runtime_error("the two group fields differ");
  }
  f.objects.resize(r.Get<uint32_t>());
  f.objectDefaultColor = r.Get<int32_t>();
  if (r.Get<uint32_t>() != 0) throw std::runtime_error("reserved bytes not zero");
  for (TObjectFields& m : f.objects) {
    m.trace = r.Get<int32_t>();
    m.sample = r.Get<int32_t>();
    m.comment = r.Wide();
    m.color = r.Get<int32_t>();
    if (r.Get<int32_t>() != m.sample) throw std::runtime_error("the two sample fields differ");
    m.objectGroup = r.Get<int32_t>();
    m.group = r.Get<int32_t>();
  }
  f.polylines.resize(r.Get<uint32_t>());
  for (TPolylineFields& p : f.polylines) {
    p.nodes.resize(r.Get<uint32_t>());
    p.color = r.Get<int32_t>();
    p.weight = r.Get<int32_t>();
    if (r.Get<int32_t>() != p.weight) throw std::runtime_error("the two weight fields differ");
    p.comment = r.Wide();
    if (r.Take(16) != QByteArray(16, '\0')) throw std::runtime_error("reserved bytes not zero");
    for (TPoint& n : p.nodes) n = {r.Get<int32_t>(), r.Get<int32_t>()};
  }
  uint8_t ext[ExtendedSize];
  std::memcpy(ext, r.Take(ExtendedSize).constData(), ExtendedSize);
  f.nrmCoef = BytesToExtended(ext);
  // A field read with the wrong width or left out shifts all that follow, and this comparison
  // catches it even if the values looked plausible.
  if (r.At() != h.headerEnd) throw std::runtime_error("the fields do not end at the header end");
  f.raw = bytes.mid(h.headerEnd, static_cast<qsizetype>(h.recordEnd) - h.headerEnd);
  return h;
}

// The record (either format) with its version byte set to `version` and
// `extra` bytes between its last field and its raw block, as a newer writer
// stores fields an older reader does not know. Both formats keep the record
// end at byte 4, the header end at byte 8 and the version at byte 12.
inline QByteArray NewerRecord(QByteArray record, uint8_t version, const QByteArray& extra = {}) {
  uint32_t ends[2] = {};
  std::memcpy(ends, record.constData() + 4, 8);
  record[12] = static_cast<char>(version);
  // ends[1] is still the old header end, so the extra bytes land directly before the raw block;
  // the ends may be raised only afterwards. With ends 300 and 200 and 5 extra bytes they become
  // 305 and 205, and the raw block keeps its 100 bytes.
  record.insert(ends[1], extra);
  for (uint32_t& end : ends) end += static_cast<uint32_t>(extra.size());
  std::memcpy(record.data() + 4, ends, 8);
  return record;
}

// A plain record's fields: `traces` traces of `longTrace` samples (each
// sample its own value, FillRaw) and an inclinometer reading for each (the
// fields' own first, then zeros, as a writer stores the readings of its
// range), without markers or a zero level.
inline TRecordFields PlainRecordFields(int traces, int longTrace = 16) {
  TRecordFields f;
  f.longTrace = longTrace;
  f.minTrace = 0;
  // The end of the range is one past the last trace: 5 traces are stored as 0 and 5.
  f.maxTrace = traces;
  // A negative `traces` would turn into a huge size_t, so it gives an empty table, while maxTrace
  // keeps the negative value.
  f.incl.resize(static_cast<size_t>(std::max(traces, 0)));
  f.surface.clear();
  f.objects.clear();
  f.polylines.clear();
  f.zeroLevel.clear();
  // Comes last because the raw block has to fit the trace length and range set above.
  f.FillRaw();
  return f;
}

// A bitmap file image of 3 x 2 pixels, 8 bits, two colours: a record's picture.
inline QByteArray TwoColourPicture() {
  TBytes b;
  // 70 bytes in all, the pixels from byte 62: the two colours take 8 bytes, and each row of 3
  // pixels is padded to 4.
  b.U16(0x4D42).U32(14 + 40 + 8 + 8).U32(0).U32(14 + 40 + 8);
  b.U32(40).I32(3).I32(2).U16(1).U16(8).U32(0).U32(8).I32(0).I32(0).U32(2).U32(0);
  // After black and white come the rows, the bottom one first: 0x00000100 is stored as 0, 1, 0 and
  // a padding byte, and 0x00000001 as 1, 0, 0 for the top row.
  b.U32(0x00000000).U32(0x00FFFFFF).U32(0x00000100).U32(0x00000001);
  return b.data;
}

// The default fields with TwoColourPicture() as the record's picture, in
// traces of longTrace samples.
inline TRecordFields PicturedRecordFields(int longTrace) {
  TRecordFields f;
  f.longTrace = longTrace;
  f.picture = TwoColourPicture();
  f.FillRaw();
  return f;
}

// Such a record of 16 samples a trace as the writer of version 42 stores it;
// with these NMEA lines when given, else the fields' own.
inline QByteArray PlainRecord(int traces, const std::optional<QByteArray>& nmea = std::nullopt) {
  TRecordFields f = PlainRecordFields(traces);
  // An empty array that is given still replaces the lines; only nullopt keeps the fields' own.
  if (nmea) f.nmea = *nmea;
  return BuildWgpr(f, 42);
}

}  // namespace record_fixtures
