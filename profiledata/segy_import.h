#pragma once
// Import of a SEG-Y file into one channel: the channel's settings take the file's
// sampling and a distance source of their own, its store the traces (the raw sums
// and the working block alike), and its NMEA list one line per change of the
// traces' coordinates (a trace whose header holds 0 and 0 has none recorded and
// gives no line).
//
// The file as it is read (offsets from the file's start; 16- and 32-bit fields in
// the file's byte order):
//      0  3200     textual header, not read
//   3216  u16      sample interval, taken as picoseconds
//   3220  i16      samples per trace ns (u16 from revision 2 on)
//   3224  u16      data sample format code; a file whose code reads 1..16 with
//                  the low byte first is little-endian, any other big-endian
//   3500  u8, u8   revision: major, minor (a revision-1 file that wrote the
//                  16-bit 0x0100 little-endian has the major in byte 3501)
//   3504  i16      extended textual headers of 3200 bytes after the binary
//                  header; -1: as many as run to the one holding the end stanza
//   3506  u32      additional 240-byte headers of every trace (revision 2 on)
//   3528  i32      3200-byte trailer records after the last trace (revision 2 on)
//   3600 + 3200 x extended headers: the traces, each a 240-byte header (72 X and
//                  76 Y, i32 or f32 for decimal degrees, 88 i16 units), the
//                  additional headers, then ns samples
// The traces must fill the file between the headers and the trailer exactly: a
// file of another size is not what its headers say, and is refused rather than
// read as samples.
//
// Sample formats: 1 IBM single (the form the SEG-Y standard gives, as other
// programs write it), 2 and 4 i32, 3 i16, 5 IEEE single. Floats whose largest
// magnitude in the file is below 1000 (data scaled to about +-1) are multiplied by
// the power of ten that brings that magnitude to 1000 .. 10000, so that their
// shape survives in integers; the import says so, with the factor. Floats are then
// rounded half to even and kept inside the i32 range (NaN is 0).
//
// Sampling: LongTrace := round(1000 / OverStep) with OverStep := floor(1000 / ns),
// so LongTrace x OverStep stays about 1000 and the time window
// SpanWidth := interval x LongTrace / 1000 (ns). A trace shorter than LongTrace
// ends in zeros; of a longer one (more than 1000 samples) the first 1000 are
// kept, and the import says how many samples and nanoseconds each trace loses.
// Fewer than 167 samples give an OverStep above the settings' 1..5; the record
// keeps it (see RestoreOverStep).
//
// What the file holds is what the channel shows and exports: the import sets
// stacking 1 without the advanced stacking table, so the display's division of
// the raw sums gives the samples back unchanged.
//
// User-interface thread only; the progress bar lets the message loop run.

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/streams.h"

#include <QString>

#include <cstdint>

class ISettingsFilesWindow;
class T2Dview;
class TSettingData;

RESOURCESTRING(SSegyNoBinaryHeader,
               "The file %s has %d bytes: it ends before the 3600 bytes of a SEG-Y file's textual and binary headers.");
RESOURCESTRING(SSegyTooFewSamples, "The SEG-Y file %s has %d samples per trace; at least 4 are needed.");
RESOURCESTRING(SSegyNoInterval, "The SEG-Y file %s gives no sample interval.");
RESOURCESTRING(SSegyFormatNotRead, "Data sample format %d of the SEG-Y file %s cannot be read.");
RESOURCESTRING(SSegyBadExtendedCount, "The SEG-Y file %s declares %d extended textual headers.");
RESOURCESTRING(SSegyNoEndStanza,
               "The SEG-Y file %s declares a variable number of extended textual headers, but none of them ends them.");
RESOURCESTRING(SSegyHeadersBeyondEnd,
               "The SEG-Y file %s has %d bytes, but its headers (revision %d, %d extended textual headers, %d bytes of "
               "trailer) take %d.");
RESOURCESTRING(SSegyNoTrace, "The SEG-Y file %s holds no trace after its headers.");
RESOURCESTRING(SSegyLayoutDoesNotFit,
               "The SEG-Y file %s does not hold whole traces of its layout (revision %d, %d extended textual headers, "
               "traces of a 240-byte header, %d additional 240-byte headers and %d samples of format %d): the %d bytes "
               "from byte %d of its %d are not a whole number of %d-byte traces.");
RESOURCESTRING(SSegyEndedEarly, "The SEG-Y file %s ended early; %d traces were read.");
RESOURCESTRING(SSegyNoMemory, "Not enough memory to import the SEG-Y file %s.");
RESOURCESTRING(SSegyFloatsScaled,
               "The samples of the SEG-Y file %s are floating-point values of at most %s in magnitude: they were "
               "multiplied by %s.");
RESOURCESTRING(SSegySamplesDropped,
               "Each trace of the SEG-Y file %s has %d samples (%s ns), and a profile holds at most %d: the first %d "
               "samples (%s ns) of each trace were kept, the last %d (%s ns) dropped.");
RESOURCESTRING(SSegyTracesDropped,
               "The SEG-Y file %s holds %d traces, and a profile holds at most %d: the first %d were kept.");
RESOURCESTRING(SStepOfMeasuring, "Step of Measuring");

namespace segy_layout {
inline constexpr int64_t TextHeaderBytes = 3200;
inline constexpr int64_t IntervalOffset = 3216;
inline constexpr int64_t SamplesOffset = 3220;
inline constexpr int64_t FormatOffset = 3224;
inline constexpr int64_t RevisionOffset = 3500;
inline constexpr int64_t ExtendedHeadersOffset = 3504;
inline constexpr int64_t AdditionalHeadersOffset = 3506;
inline constexpr int64_t TrailerRecordsOffset = 3528;
inline constexpr int64_t FirstTraceOffset = 3600;
inline constexpr int64_t ExtendedHeaderBytes = 3200;
inline constexpr int64_t TraceHeaderBytes = 240;
inline constexpr int64_t TraceXOffset = 72;
inline constexpr int64_t TraceYOffset = 76;
inline constexpr int64_t TraceUnitsOffset = 88;
// Fewer samples would need an OverStep beyond a byte.
inline constexpr int32_t MinSamples = 4;
// Float samples whose largest magnitude is below this are scaled up to it.
inline constexpr double ScaledFloatFloor = 1000;
}  // namespace segy_layout

// Coordinate units of a trace header.
enum TSegyUnits : int16_t {
  suLength = 1,          // X, Y lengths; the second trace's X is the trace step (mm)
  suArcMs = 2,           // i32, 1/3 600 000 degree
  suDecimalDegrees = 3,  // f32, degrees
  suDms = 4              // i32 DDDMMSS
};

// The 32-bit value with its byte order reversed; SwapFloat32: that pattern read
// as an IEEE single.
uint32_t SwapInt32(uint32_t x);
float SwapFloat32(uint32_t x);
// An IBM System/360 single (sign, excess-64 power of 16, 24-bit fraction); every
// such value is exact in a double.
double IbmFloatToDouble(uint32_t bits);

// OverStep := floor(1000 / n), 1 when that is 0; returns LongTrace :=
// round(1000 / OverStep). For n below 4, which the import refuses, OverStep is 255.
int32_t SamplesToOverStep(int32_t n, uint8_t& OverStep);

// The NMEA field ddmm.mmmmm of a trace-header coordinate and its hemisphere ("N"
// / "S" for latitude, "E" / "W" for longitude, by the value's sign). value holds
// units 2 (1/3 600 000 degree) and 4 (DDDMMSS), floatValue units 3 (degrees).
// degrees = |v| div 3 600 000 (360 - degrees when above 270), minutes two digits,
// five decimals of the minute: 181830000 gives "5030.50000". Other units give an
// empty field.
void FormatCoordMs(int32_t value, int units, bool isLongitude, QString& text, QString& hemisphere,
                   float floatValue);

enum TSegyImportStatus : uint8_t {
  siImported,
  siRefused,     // headers that give no readable traces, or a file of another size: nothing changed
  siEndedEarly,  // the traces before the end are kept
  siFailed       // no memory for the traces: the channel holds none
};

struct TSegyImportResult {
  TSegyImportStatus Status = siRefused;
  int64_t Traces = 0;
};

// The power of ten that brings the largest float magnitude of a file to
// 1000 .. 10000 when it is below 1000; 1 otherwise (also for 0 and NaN).
double FloatScaleFactor(double largestMagnitude);

// Imports the SEG-Y file in the stream (named fileName in the messages) into the
// settings and their store; window (may be null) shows channel 0's progress.
// Every refusal and failure is reported to the user, naming the file; what the
// import changed in the samples (scaled floats, dropped samples or traces) is
// told once, in one message, after the traces were read.
TSegyImportResult ImportSegYStream(TStream& stream, const QString& fileName, TSettingData& settings, T2Dview& store,
                                   ISettingsFilesWindow* window);
