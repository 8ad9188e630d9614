// The marker panels' shared lines and pen items (marker_labels.h).

#include "profiledata/marker_labels.h"

#include "platform/rtl/sys_utils.h"
#include "platform/ui/canvas.h"
#include "profiledata/nmea.h"

namespace marker_labels {

QString PositionNumber(long double value) { return FloatToStrF(value, ffFixed, 5, 2); }

QString DistanceText(long double metres) {
  return Format(LoadResString(SDistanceOnProfile), {PositionNumber(metres)});
}
QString DepthText(long double depth) { return Format(LoadResString(SDepthOfMarker), {PositionNumber(depth)}); }
QString TimeText(long double time) { return Format(LoadResString(STimeOfMarker), {PositionNumber(time)}); }

QString GpsTextOfTrace(int32_t trace, const QStringList& nmeaLines, bool backward, int traceCount) {
  if (nmeaLines.isEmpty()) return QString();
  // Widened before negating, since the smallest 32-bit value has no 32-bit negation. Trace 12 read
  // backward looks for "-12".
  const QString name = QString::number(backward ? -int64_t{trace} : int64_t{trace});
  // The equals sign is part of the prefix so that trace 1 does not match a line for trace 12.
  const QString prefix = name + u'=';
  for (const QString& line : nmeaLines)
    if (line.startsWith(prefix)) return NmeaToLatLonText(line.mid(prefix.size()));
  // Reached only when no line names the trace; a matching line's text is returned as it is, even
  // if empty.
  return NearestNmeaLatLonText(trace, nmeaLines, traceCount);
}

void DrawPenColorItem(TCanvas& canvas, TColor color, TRect rect) {
  canvas.FillRect(rect);
  canvas.Pen()->SetColor(color);
  canvas.Pen()->SetWidth(7);
  const int middle = rect.Top + (rect.Bottom - rect.Top) / 2;
  canvas.MoveTo(rect.Left + 2, middle);
  canvas.LineTo(rect.Right - 2, middle);
  // Only the width is reset; the pen keeps the item's colour.
  canvas.Pen()->SetWidth(1);
}

}  // namespace marker_labels
