#pragma once
// Small routines of the project model that the project file, the report file, the
// exports and several panels share: key=value splitting, the micro-unit number text,
// strict decimal integers, azimuth normalisation, counting files, the bitmap-size
// guard, '.'-separated fixed-point text and colours as KML-order hexadecimal.
//
// Stateless; any thread.

#include "platform/ui/control_types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The line split at its first '=': key = the text before it in upper case (ASCII
// letters only), value = the text after it, neither trimmed. Without an '=' or with
// the '=' first, key = the whole line in upper case and value is empty
// ("=x" gives key "=X").
void SplitKeyValue(const QString& line, QString& key, QString& value);

// Decimal text of round(x x 1000000) as a 64-bit integer, halves to even
// (0.01 gives "10000"); saturates at the 64-bit range.
QString FloatToMicroStr(long double x);
// The text read as a signed 64-bit decimal integer divided by 1000000, so every text
// FloatToMicroStr writes reads back. EConvertError for anything else.
long double MicroStrToFloat(const QString& text);

// A signed 32-bit decimal integer: an optional '+' or '-' and at least one digit,
// nothing before or after. EConvertError "'<text>' is not a valid integer value"
// for anything else (hexadecimal, blanks, fractions) and for values outside 32 bits.
int32_t StrToDecimalInt32(const QString& text);

// A Boolean of the project file: "True" or "False" (letter case ignored), or a
// 32-bit decimal integer, true unless it is 0. EConvertError for anything else.
bool StrToBoolValue(const QString& text);

// The file a project names: a name that begins with "\" lies below the folder of
// the project file (its path up to its last delimiter) and is given with native
// separators; any other name is taken as it stands.
QString ResolveProjectPath(const QString& projectFileName, const QString& name);

// a + 36000000 when a < 0, else a (a full turn in 1e-5 degree).
long double NormalizeAzimuth(long double a);

// The number of regular files in folder whose names match mask, where '*' stands for
// any run of characters and '?' for one character; every other character matches
// itself exactly. 0 when the folder does not exist.
int CountFilesInFolder(const QString& folder, const QString& mask);

// Whether a plan or report bitmap of this size may be allocated: both sides at most
// 32000 and width x height below 750000001.
bool IsBitmapSizeAllowed(int64_t width, int64_t height);

// FloatToStrF(value, ffFixed, precision, digits) as 8-bit text: '.' is the
// separator whatever the machine's locale.
void FloatToStrDot(int precision, int digits, QByteArray& text, long double value);

// The colour (a system colour too) as blue, green and red in two upper-case
// hexadecimal digits each: the byte order of KML colours (pure red gives "0000FF").
void ColorToHexBGR(TColor colour, QString& text);
