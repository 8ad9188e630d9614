#pragma once
// What every GPS track built from a channel's NMEA lines ("trace=sentence") needs:
// the lines indexed once by their trace number, and a line's plane position.
//
// Stateless; any thread.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The name of trace 0's line. A recording names the line of the trace it has
// just stored after the trace count, so trace t (counted from 0) has the line
// named t + kNmeaFirstTraceKey, and a line named 0 belongs to no trace.
inline constexpr int64_t kNmeaFirstTraceKey = 1;

// Entry k (0 .. count - 1) holds the position in lines of the first line named
// firstKey + k, -1 when there is none. Names are matched as written ("007" names
// no trace), as a lookup by name would.
std::vector<int> IndexNmeaLines(const QStringList& lines, int64_t firstKey, int64_t count);

// The Gauss-Krueger position of the line's sentence (the text after its first
// '='); false, everything untouched, when the sentence holds no fix (NmeaFix).
// lat and lon receive the degrees.
[[nodiscard]] bool NmeaLinePosition(const QString& line, long double& northing, long double& easting, long double& lat,
                      long double& lon);

// The position of the first trace (0 .. count - 1) whose line, the first line
// named trace + kNmeaFirstTraceKey as IndexNmeaLines finds it, holds a fix (the
// fix a track built from the lines starts from; a line without a fix is passed
// over); false when no trace has one. Lines written in ascending trace order (the recorder's
// order) are read up to that fix, the others only for their names; any other
// order falls back to the whole index.
[[nodiscard]] bool FirstNmeaFix(const QStringList& lines, int64_t count, long double& northing, long double& easting,
                  long double& lat, long double& lon);

// The traces strictly between two traces placed at first and last lie evenly
// on the straight line between their points.
void BridgeGPSGap(std::vector<double>& x, std::vector<double>& y, int64_t first, int64_t last);
// The traces from `from` on, after a track's last fix (its tail, no place on
// the ground), go on from the point before each by 1 cm east and north, so
// that each keeps a point of its own.
void ExtendGPSTail(std::vector<double>& x, std::vector<double>& y, int64_t from);
