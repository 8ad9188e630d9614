#include "profiledata/segy_import.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/input_box.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/record_format.h"
#include "profiledata/segy_samples.h"
#include "profiledata/setting_data.h"
#include "profiledata/settings_files_hooks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace sl = segy_layout;

namespace {

constexpr int kProgressChannel = 0;
constexpr int64_t kProgressEvery = 20;
constexpr int32_t kMsPerDegree = 3600000;
constexpr int32_t kMsPerMinute = 60000;
// The sample format codes the standard defines run to 16.
constexpr uint16_t kLastFormatCode = 16;
// "((SEG: EndText))", the stanza that ends a variable run of extended textual
// headers, in ASCII and in EBCDIC.
constexpr std::string_view kEndStanzaAscii = "((SEG: EndText))";
constexpr uint8_t kEndStanzaEbcdic[] = {0x4D, 0x4D, 0xE2, 0xC5, 0xC7, 0x7A, 0x40, 0xC5,
                                        0x95, 0x84, 0xE3, 0x85, 0xA7, 0xA3, 0x5D, 0x5D};

void Report(const QString& text) { MessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0); }

// Fields in the file's byte order.
class TFieldOrder {
public:
  explicit TFieldOrder(bool bigEndian) : big_(bigEndian) {}
  uint16_t U16(const uint8_t* p) const {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return big_ ? __builtin_bswap16(v) : v;
  }
  int16_t I16(const uint8_t* p) const { return static_cast<int16_t>(U16(p)); }
  uint32_t U32(const uint8_t* p) const {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return big_ ? __builtin_bswap32(v) : v;
  }
  int32_t I32(const uint8_t* p) const { return static_cast<int32_t>(U32(p)); }
  float F32(const uint8_t* p) const { return std::bit_cast<float>(U32(p)); }

private:
  bool big_;
};

bool FormatHasReader(uint16_t format) { return format >= 1 && format <= 5; }
bool IsFloatFormat(uint16_t format) { return format == 1 || format == 5; }
int64_t SampleBytes(uint16_t format) { return format == 3 ? 2 : 4; }

// The binary header as the import uses it.
struct TSegyLayout {
  bool BigEndian = false;
  uint16_t Format = 0;  // as the file holds it
  int32_t Samples = 0;
  int32_t Interval = 0;  // ps
  int Revision = 0;      // major
  int32_t ExtendedHeaders = 0;
  int64_t AdditionalHeaders = 0;
  int64_t FirstTrace = 0;  // byte offset
  int64_t TraceBytes = 0;
  int64_t FileTraces = 0;  // whole traces in the file
  int64_t Traces = 0;      // those a channel takes
};

// Bytes 3200 .. 3599.
using TBinaryHeader = std::array<uint8_t, sl::FirstTraceOffset - sl::TextHeaderBytes>;

const uint8_t* BinaryField(const TBinaryHeader& binary, int64_t offset) {
  return binary.data() + (offset - sl::TextHeaderBytes);
}

int MajorRevision(const TBinaryHeader& binary) {
  const uint8_t major = *BinaryField(binary, sl::RevisionOffset);
  const uint8_t next = *BinaryField(binary, sl::RevisionOffset + 1);
  // Revision 0 has no minor number: a lone second byte is a revision written
  // as a plain 16-bit number, or as 0x0100 low byte first.
  if (major == 0 && next >= 1 && next <= 3) return next;
  return major;
}

bool HoldsEndStanza(const uint8_t* record, int64_t bytes) {
  const auto* end = record + bytes;
  const auto* ascii = reinterpret_cast<const uint8_t*>(kEndStanzaAscii.data());
  return std::search(record, end, ascii, ascii + kEndStanzaAscii.size()) != end ||
         std::search(record, end, std::begin(kEndStanzaEbcdic), std::end(kEndStanzaEbcdic)) != end;
}

// The end of a variable run of extended textual headers from byte `from`: after
// the record that holds the end stanza; nullopt when no record of the file does.
std::optional<int64_t> EndOfVariableTextHeaders(TStream& stream, int64_t from) {
  std::vector<uint8_t> record(static_cast<size_t>(sl::ExtendedHeaderBytes));
  const int64_t size = stream.Size();
  for (int64_t at = from; at + sl::ExtendedHeaderBytes <= size; at += sl::ExtendedHeaderBytes) {
    stream.SetPosition(at);
    stream.ReadBuffer(record.data(), sl::ExtendedHeaderBytes);
    if (HoldsEndStanza(record.data(), sl::ExtendedHeaderBytes)) return at + sl::ExtendedHeaderBytes;
  }
  return std::nullopt;
}

// Reads and checks the binary header and the file's size; a refusal is reported
// and gives nullopt.
std::optional<TSegyLayout> ReadLayout(TStream& stream, const QString& fileName) {
  const int64_t size = stream.Size();
  if (size < sl::FirstTraceOffset) {
    Report(Format(LoadResString(SSegyNoBinaryHeader), {fileName, size}));
    return std::nullopt;
  }
  TBinaryHeader binary;
  stream.SetPosition(sl::TextHeaderBytes);
  stream.ReadBuffer(binary.data(), static_cast<int64_t>(binary.size()));

  TSegyLayout layout;
  // A valid code read low byte first is a little-endian file; read the other
  // way it would be a multiple of 256.
  const uint16_t littleFormat = TFieldOrder(false).U16(BinaryField(binary, sl::FormatOffset));
  layout.BigEndian = littleFormat < 1 || littleFormat > kLastFormatCode;
  const TFieldOrder order(layout.BigEndian);
  layout.Format = order.U16(BinaryField(binary, sl::FormatOffset));
  layout.Revision = MajorRevision(binary);
  layout.Samples = layout.Revision >= 2 ? int32_t{order.U16(BinaryField(binary, sl::SamplesOffset))}
                                        : int32_t{order.I16(BinaryField(binary, sl::SamplesOffset))};
  layout.Interval = order.U16(BinaryField(binary, sl::IntervalOffset));
  layout.ExtendedHeaders = order.I16(BinaryField(binary, sl::ExtendedHeadersOffset));
  int64_t trailerBytes = 0;
  if (layout.Revision >= 2) {
    layout.AdditionalHeaders = order.U32(BinaryField(binary, sl::AdditionalHeadersOffset));
    trailerBytes =
        std::max<int64_t>(order.I32(BinaryField(binary, sl::TrailerRecordsOffset)), 0) * sl::ExtendedHeaderBytes;
  }

  if (layout.Samples < sl::MinSamples) {
    Report(Format(LoadResString(SSegyTooFewSamples), {fileName, layout.Samples}));
    return std::nullopt;
  }
  if (layout.Interval == 0) {
    Report(Format(LoadResString(SSegyNoInterval), {fileName}));
    return std::nullopt;
  }
  if (!FormatHasReader(layout.Format)) {
    Report(Format(LoadResString(SSegyFormatNotRead), {int32_t{layout.Format}, fileName}));
    return std::nullopt;
  }
  if (layout.ExtendedHeaders >= 0) {
    layout.FirstTrace = sl::FirstTraceOffset + int64_t{layout.ExtendedHeaders} * sl::ExtendedHeaderBytes;
  } else if (layout.ExtendedHeaders == -1) {
    const std::optional<int64_t> end = EndOfVariableTextHeaders(stream, sl::FirstTraceOffset);
    if (!end) {
      Report(Format(LoadResString(SSegyNoEndStanza), {fileName}));
      return std::nullopt;
    }
    layout.FirstTrace = *end;
  } else {
    Report(Format(LoadResString(SSegyBadExtendedCount), {fileName, layout.ExtendedHeaders}));
    return std::nullopt;
  }
  const int64_t headersEnd = layout.FirstTrace + trailerBytes;
  if (headersEnd > size) {
    Report(Format(LoadResString(SSegyHeadersBeyondEnd),
                  {fileName, size, layout.Revision, layout.ExtendedHeaders, trailerBytes, headersEnd}));
    return std::nullopt;
  }
  const int64_t traceBytes = size - headersEnd;
  if (traceBytes == 0) {
    Report(Format(LoadResString(SSegyNoTrace), {fileName}));
    return std::nullopt;
  }
  layout.TraceBytes = sl::TraceHeaderBytes * (1 + layout.AdditionalHeaders) +
                      int64_t{layout.Samples} * SampleBytes(layout.Format);
  if (traceBytes % layout.TraceBytes != 0) {
    Report(Format(LoadResString(SSegyLayoutDoesNotFit),
                  {fileName, layout.Revision, layout.ExtendedHeaders, layout.AdditionalHeaders, layout.Samples,
                   int32_t{layout.Format}, traceBytes, layout.FirstTrace, size, layout.TraceBytes}));
    return std::nullopt;
  }
  layout.FileTraces = traceBytes / layout.TraceBytes;
  // A channel numbers its traces from 0 up to the end of the trace table.
  layout.Traces = std::min(layout.FileTraces, channel_record::TraceEnd);
  return layout;
}

// The first `count` integer samples of a trace as 32-bit values.
void DecodeIntegers(const uint8_t* p, int32_t count, const TSegyLayout& layout, int32_t* out) {
  const TFieldOrder order(layout.BigEndian);
  if (layout.Format == 3) {
    for (int32_t k = 0; k < count; ++k) out[k] = order.I16(p + 2 * k);
  } else {
    segy_samples::TakeIntegers(p, count, layout.BigEndian, out);
  }
}

// The GGA sentence of a trace whose header holds a position; nullopt for lengths
// and units without a known meaning, and for coordinates 0 and 0: a header
// where nothing wrote a position holds them, and a sentence of them would be
// a fix at latitude 0, longitude 0.
std::optional<QString> TraceSentence(const uint8_t* header, const TFieldOrder& order) {
  const int16_t units = order.I16(header + sl::TraceUnitsOffset);
  if (units < suArcMs || units > suDms) return std::nullopt;
  const uint8_t* x = header + sl::TraceXOffset;
  const uint8_t* y = header + sl::TraceYOffset;
  const bool none = units == suDecimalDegrees ? order.F32(x) == 0 && order.F32(y) == 0
                                              : order.I32(x) == 0 && order.I32(y) == 0;
  if (none) return std::nullopt;
  QString latitude, north, longitude, east;
  FormatCoordMs(order.I32(x), units, false, latitude, north, order.F32(x));
  FormatCoordMs(order.I32(y), units, true, longitude, east, order.F32(y));
  return QStringLiteral("$GPGGA,120526.00,") + latitude + u',' + north + u',' + longitude + u',' + east + u',' +
         QStringLiteral("1,06,2.48,-1574.0065,M,27.8589,M,,*48");
}

// The trace step the second trace's header gives: its X when the coordinates are
// lengths, else (or when that is no step) the default of the distance source.
double TraceStepFrom(const uint8_t* header, const TFieldOrder& order, const TSettingData& settings) {
  const double fallback = TopoWheelStep(settings.GetTopoType());
  if (order.I16(header + sl::TraceUnitsOffset) != suLength || settings.GetWheelMult() == 0) return fallback;
  const double step = static_cast<double>(order.I32(header + sl::TraceXOffset)) / settings.GetWheelMult();
  return step > 0 && step <= 1000 ? step : fallback;
}

void ApplySampling(TSettingData& settings, const TSegyLayout& layout) {
  settings.SetAngle(9000000);
  settings.SetSpeedLight(150);
  settings.SetRunMode(rmWheel);
  settings.SetTopoType(ttCustom);
  settings.SetWheelStep(TopoWheelStep(ttCustom));
  settings.SetWheelMult(1);
  settings.SetOverStep(4);
  settings.SetAdvanceStacking(false);
  settings.NMEIStrings.clear();
  // The file's samples are final: the display divides the raw block by the
  // stacking, and a new window's default (a radar's sum of several sweeps) would
  // divide them again. Nor are they shifted, flipped or corrected for the ground.
  settings.SetStacking(1);
  settings.SetNullShift(0);
  settings.SetWasFlip(false);
  settings.SetWasFlipVert(false);
  settings.Topocorrection = false;
  uint8_t overStep = 1;
  const int32_t longTrace = SamplesToOverStep(layout.Samples, overStep);
  settings.RestoreOverStep(overStep);
  settings.RestoreLongTrace(longTrace);
  settings.RestoreSpanWidth(static_cast<double>(layout.Interval) * longTrace / 1000);
  settings.PrepareStacking();
}

void SetTraceRange(TSettingData& settings, T2Dview& store, int64_t traces) {
  store.SetMinNumTraces(0);
  store.SetMaxNumTraces(traces);
  store.SetSizeDat(traces * settings.GetLongTrace() * 4);
  settings.SetMinTrace(0);
  settings.SetMaxTrace(static_cast<int32_t>(traces));
}

// Keeps the first `traces` traces of the raw block.
void KeepTraces(TSettingData& settings, T2Dview& store, int64_t traces) {
  const int64_t bytes = traces * settings.GetLongTrace() * 4;
  TSampleBlock raw;
  raw.Allocate(bytes);
  if (bytes > 0) std::memcpy(raw.Data(), store.RawData.Data(), static_cast<size_t>(bytes));
  store.RawData = std::move(raw);
  SetTraceRange(settings, store, traces);
}

void ShowProgress(ISettingsFilesWindow* window, int64_t done, int64_t total) {
  if (!window) return;
  const int64_t width = Round(static_cast<long double>(window->ProgressPanelWidth()) * done / total);
  window->SetProgressWidth(kProgressChannel, static_cast<int>(std::clamp<int64_t>(width, 1, 1 << 30)));
  if (Application) Application->ProcessMessages();
}

struct TTraceReading {
  explicit TTraceReading(uint16_t format) : LargestFloat(format == 1) {}
  int64_t Done = 0;
  // Of every float sample of the traces read, dropped ones included.
  segy_samples::TLargestFloat LargestFloat;
};

// Reads the traces into the raw block, float samples as their bit patterns (the
// factor that scales them is known only once every trace was seen); the
// settings' NMEA list and trace step follow the trace headers. The file is read
// in runs of whole traces, each run ending with a trace whose progress is shown
// (the progress lets the message loop run: what happens to the file meanwhile is
// met by the next run); a run cut short by the file's end keeps its whole traces.
void ReadTraces(TStream& stream, const TSegyLayout& layout, TSettingData& settings, T2Dview& store,
                ISettingsFilesWindow* window, TTraceReading& reading) {
  const TFieldOrder order(layout.BigEndian);
  const int32_t longTrace = settings.GetLongTrace();
  const int32_t kept = std::min(layout.Samples, longTrace);
  const bool floats = IsFloatFormat(layout.Format);
  const int64_t samplesAt = sl::TraceHeaderBytes * (1 + layout.AdditionalHeaders);
  std::vector<uint8_t> run;
  int32_t* raw = store.RawData.Data();
  QString previous;
  for (int64_t first = 0; first < layout.Traces;) {
    // Up to the next trace whose progress is shown: 0, 20, 40, ...
    const int64_t end = std::min(layout.Traces, (first + kProgressEvery - 1) / kProgressEvery * kProgressEvery + 1);
    const int64_t wanted = (end - first) * layout.TraceBytes;
    run.resize(static_cast<size_t>(wanted));
    stream.SetPosition(layout.FirstTrace + first * layout.TraceBytes);
    const int64_t got = stream.Read(run.data(), wanted);
    const int64_t whole = first + got / layout.TraceBytes;
    for (int64_t i = first; i < whole; ++i) {
      const uint8_t* header = run.data() + (i - first) * layout.TraceBytes;
      // The additional trace headers are skipped.
      const uint8_t* samples = header + samplesAt;
      if (const std::optional<QString> sentence = TraceSentence(header, order); sentence && *sentence != previous) {
        settings.NMEIStrings.push_back(QString::number(i + 1) + u'=' + *sentence);
        previous = *sentence;
      }
      if (i == 1) settings.SetWheelStep(TraceStepFrom(header, order, settings));
      int32_t* trace = raw + i * longTrace;
      if (floats) {
        reading.LargestFloat.TakeTrace(samples, layout.Samples, kept, layout.BigEndian, trace);
      } else {
        DecodeIntegers(samples, kept, layout, trace);
      }
      reading.Done = i + 1;
      if (i % kProgressEvery == 0) ShowProgress(window, reading.Done, layout.Traces);
    }
    if (whole < end) throw EReadError();
    first = end;
  }
}

QString Nanoseconds(int32_t intervalPs, int64_t samples) {
  return FloatToStr(static_cast<long double>(intervalPs) * samples / 1000);
}

// What the import changed of the file's samples and traces, one text each.
QStringList ImportNotes(const QString& fileName, const TSegyLayout& layout, int32_t longTrace, double largestFloat,
                        double factor) {
  QStringList notes;
  if (factor != 1)
    notes << Format(LoadResString(SSegyFloatsScaled), {fileName, FloatToStr(largestFloat), FloatToStr(factor)});
  if (layout.Samples > longTrace) {
    const int64_t dropped = layout.Samples - longTrace;
    notes << Format(LoadResString(SSegySamplesDropped),
                    {fileName, layout.Samples, Nanoseconds(layout.Interval, layout.Samples), longTrace, longTrace,
                     Nanoseconds(layout.Interval, longTrace), dropped, Nanoseconds(layout.Interval, dropped)});
  }
  if (layout.FileTraces > layout.Traces)
    notes << Format(LoadResString(SSegyTracesDropped), {fileName, layout.FileTraces, layout.Traces, layout.Traces});
  return notes;
}

void AskTraceStep(TSettingData& settings) {
  const QString shown = FloatToStrF(settings.GetWheelStep(), ffFixed, 15, 2);
  QString answer = shown;
  const QString caption = LoadResString(SStepOfMeasuring);
  if (!InputQuery(caption, caption + QStringLiteral(",") + QStringLiteral(" mm"), answer)) return;
  // The shown text is the step rounded to 2 decimals: taking it back unchanged
  // keeps the exact step.
  double step = 0;
  if (answer == shown || !TryStrToFloat(answer, step) || !(step > 0)) return;
  settings.SetWheelStep(step);
}

}  // namespace

uint32_t SwapInt32(uint32_t x) { return __builtin_bswap32(x); }

float SwapFloat32(uint32_t x) { return std::bit_cast<float>(SwapInt32(x)); }

double IbmFloatToDouble(uint32_t bits) { return segy_samples::IbmToDouble(bits); }

int32_t SamplesToOverStep(int32_t n, uint8_t& OverStep) {
  const int32_t step = n < sl::MinSamples ? 255 : 1000 / n;
  OverStep = static_cast<uint8_t>(std::max(step, 1));
  return static_cast<int32_t>(Round(1000.0L / OverStep));
}

void FormatCoordMs(int32_t value, int units, bool isLongitude, QString& text, QString& hemisphere,
                   float floatValue) {
  int64_t ms = 0;
  bool negative = false;
  switch (units) {
    case suArcMs:
      ms = value;
      break;
    case suDecimalDegrees:
      ms = Round(static_cast<long double>(floatValue) * kMsPerDegree);
      break;
    case suDms: {
      const int64_t d = std::abs(int64_t{value});
      ms = ((d / 10000 * 60 + d / 100 % 100) * 60 + d % 100) * 1000;
      negative = value < 0;
      break;
    }
    default:
      text.clear();
      hemisphere.clear();
      return;
  }
  negative = negative || ms < 0;
  const int64_t d = std::abs(ms);
  int64_t degrees = d / kMsPerDegree;
  if (degrees > 270) degrees = 360 - degrees;
  const int64_t minutes = d % kMsPerDegree / kMsPerMinute;
  // Five decimals of the minute: (ms within the minute) / 60000 x 100000.
  const int64_t fraction = Round(static_cast<long double>(d % kMsPerMinute) * 100 / 60);
  text = QString::number(degrees) + (minutes < 10 ? QStringLiteral("0") : QString()) + QString::number(minutes) +
         u'.' + QStringLiteral("%1").arg(fraction, 5, 10, QChar(u'0'));
  if (isLongitude) {
    hemisphere = negative ? QStringLiteral("W") : QStringLiteral("E");
  } else {
    hemisphere = negative ? QStringLiteral("S") : QStringLiteral("N");
  }
}

double FloatScaleFactor(double largestMagnitude) {
  double factor = 1;
  if (!(largestMagnitude > 0) || largestMagnitude >= sl::ScaledFloatFloor) return factor;
  // Powers of ten up to 1e22 are exact doubles; the smallest float magnitude
  // (about 1.4e-45) needs 1e48, still within the double's range.
  while (largestMagnitude * factor < sl::ScaledFloatFloor) factor *= 10;
  return factor;
}

TSegyImportResult ImportSegYStream(TStream& stream, const QString& fileName, TSettingData& settings, T2Dview& store,
                                   ISettingsFilesWindow* window) {
  std::optional<TSegyLayout> read;
  try {
    read = ReadLayout(stream, fileName);
  } catch (const EStreamError&) {
    Report(Format(LoadResString(SSegyEndedEarly), {fileName, 0}));
  }
  if (!read) return {siRefused, 0};
  const TSegyLayout layout = *read;

  ApplySampling(settings, layout);
  if (window) window->SetProgressWidth(kProgressChannel, 1);
  TSegyImportResult result{siImported, 0};
  TTraceReading reading(layout.Format);
  try {
    SetTraceRange(settings, store, layout.Traces);
    const int64_t bytes = store.SizeDat();
    // One block is filled; the working block shares it (below) until either
    // is changed.
    store.dezoData.Reset();
    store.RawData.Allocate(bytes);
    ReadTraces(stream, layout, settings, store, window, reading);
    result.Traces = reading.Done;
  } catch (const EStreamError&) {
    result = {siEndedEarly, reading.Done};
    KeepTraces(settings, store, reading.Done);
    Report(Format(LoadResString(SSegyEndedEarly), {fileName, reading.Done}));
  } catch (const std::bad_alloc&) {
    result = {siFailed, 0};
    store.RawData.Reset();
    store.dezoData.Reset();
    SetTraceRange(settings, store, 0);
    Report(Format(LoadResString(SSegyNoMemory), {fileName}));
  }
  if (window) window->HideProgress(kProgressChannel);
  if (result.Traces == 0) return result;

  const int32_t longTrace = settings.GetLongTrace();
  const int64_t samples = result.Traces * longTrace;
  const double largestFloat = reading.LargestFloat.Value();
  const double factor = IsFloatFormat(layout.Format) ? FloatScaleFactor(largestFloat) : 1;
  if (IsFloatFormat(layout.Format))
    segy_samples::ScaleFloats(store.RawData.Data(), samples, layout.Format == 1, factor);
  store.dezoData.ShareOf(store.RawData);
  const QStringList notes = ImportNotes(fileName, layout, longTrace, largestFloat, factor);
  if (!notes.isEmpty()) MessageDlg(notes.join(QStringLiteral("\r\n\r\n")), mtInformation, TMsgDlgButtons{mbOK}, 0);
  return result;
}

bool TSettingData::ImportFromSEGA(const QString& fileName) {
  if (!AcquisitionShell()) return false;
  auto* store = dynamic_cast<T2Dview*>(Owner());
  if (!store) return false;
  TSegyImportResult result;
  {
    const std::unique_ptr<TFileStream> stream = OpenFileForReading(fileName);
    if (!stream) return false;
    result = ImportSegYStream(*stream, fileName, *this, *store, dynamic_cast<ISettingsFilesWindow*>(OwnerWindow()));
  }  // the file is closed before the step question
  // Nothing was imported: there is no profile to ask the step of.
  if (result.Traces == 0) return false;
  AskTraceStep(*this);
  return true;
}
