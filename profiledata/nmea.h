#pragma once
// Coordinates from NMEA sentences such as GGA: fields separated by ',' (counted
// from 0), each coordinate followed by its hemisphere. A coordinate is ddmm.mmmm or
// dddmm.mmmm: degrees, two digits of whole minutes, then the decimal fraction of
// the minute. South and west are negative.
//
// Devices send damaged sentences: a coordinate whose integer part is shorter than
// three characters or holds anything but digits, whose fraction does not read as
// a number of 0 .. 1 (an exponent may carry it past that), or that no place has
// (minutes of 60 or more, more than 180 degrees) counts as a missing value ("0.00"
// for a single field, no fix for a sentence) and never raises.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

// Signed decimal degrees as fixed text with 8 decimals ("50.50833333", "-50.50833333");
// "0.00" for an empty, pointless or damaged value.
QByteArray NmeaToDegrees(const QString& value, const QString& hemisphere);

// A position a sentence states: latitude and longitude in signed decimal degrees.
struct TNmeaFix {
  long double Lat = 0;
  long double Lon = 0;
};

// A sentence holds a fix only when it states a position, by its kind (the last
// three letters of field 0):
// - GGA: latitude in fields 2 and 3, longitude in fields 4 and 5; a fix quality
//   (field 6) of 0 states none (a receiver without a fix sends empty coordinates
//   with it, or its last position);
// - RMC: status in field 2, latitude in fields 3 and 4, longitude in fields 5 and
//   6; only status A states a position (V: void);
// - any other kind: fields 2 to 5 as in a GGA.
// An empty or damaged coordinate is no position, nor is a latitude beyond 90
// degrees (north or south). A sentence without a fix gives
// no position to anything: a track, an origin, a step, a marker's place, an
// export or a text.

// The fix of a sentence longer than 40 characters (a recording stores no
// shorter one); nothing when it holds none.
std::optional<TNmeaFix> NmeaFix(QStringView sentence);

// "lat, lon" of the sentence's fix (the rule of NmeaFix without its length),
// each as NmeaToDegrees writes it; empty when the sentence holds no fix.
QString NmeaToLatLonText(const QString& sentence);

// The "degrees hemisphere" texts of the sentence's fix, as a list of sentences
// shows them (NmeaToDegrees of each coordinate field, a space, its hemisphere
// letter), taken from the fields the sentence's kind puts them in; nothing when
// the sentence holds no fix.
struct TNmeaFixTexts {
  QString Latitude;
  QString Longitude;
};
std::optional<TNmeaFixTexts> NmeaFixTexts(const QString& sentence);

// One coordinate in milliseconds of arc (1 degree = 3 600 000, 1 minute = 60 000):
// round(fraction x 60 000) + degrees x 3 600 000 + minutes x 60 000, negated for "S"
// and "W". Mode 2 is the only defined mode; any other mode gives 0. An empty value, one
// without '.' or a damaged one (no place's: beyond 180 degrees) gives 0.
int32_t NmeaCoordToMs(const QString& value, const QString& hemisphere, int mode);

// The fix of a sentence (the rule of NmeaToLatLonText) in milliseconds of arc,
// each coordinate as NmeaCoordToMs gives it: true when the sentence holds a fix
// whose coordinates fit 32 bits, and then lat and lon are set; false leaves them
// untouched. text is always cleared.
[[nodiscard]] bool NmeaToLatLonMs(const QString& sentence, int32_t& lat, int32_t& lon, QString& text);

// The "lat, lon" text (NmeaToLatLonText) of the NMEA line nearest to trace. lines are
// "trace=sentence" entries; count is the channel's trace count. A line of the trace
// itself is taken first. Otherwise d is the highest trace number <= trace + 1 that has
// a line (-1 if none) and u the lowest in trace - 1 .. count - 1 (count if none; 0 when
// count - 1 < trace - 1); u's line is taken when it is strictly nearer, else d's, and
// a number without a line gives an empty text, as does a line whose sentence
// holds no fix. The list is indexed once per call.
QString NearestNmeaLatLonText(int trace, const QStringList& lines, int count);
