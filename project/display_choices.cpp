/*
 * Turns popup item indexes into button captions by filling resource strings, with a separate rule
 * for indexes outside each list.
 */
#include "project/display_choices.h"

#include "platform/rtl/sys_utils.h"

std::optional<QString> ProfilesOnViviraCaption(int32_t index) {
  static const char16_t* const counts[] = {u"1", u"3", u"5", u"7"};
  if (index < 0 || index > 3) return std::nullopt;
  return Format(LoadResString(SDisplayUpToProfiles), {QString::fromUtf16(counts[index])});
}

QString ProportionalCaption(int32_t index) {
  static const char16_t* const ratios[] = {u" 4:1", u" 3:1", u" 2:1", u" 1:1", u" 1:2"};
  // The leading space in each ratio separates it from the word "Distance" put before it.
  const QString ratio = QString::fromUtf16(index >= 0 && index <= 4 ? ratios[index] : u" 1:1");
  return Format(LoadResString(SProportionalXY), {LoadResString(SDistance) + ratio});
}

// The product is not limited to a range: index -1 gives 0%.
QString ZoomCaption(int32_t index) {
  // 64 bits: an index read from a damaged settings file cannot overflow.
  const int64_t percent = int64_t{10} * index + 10;
  return Format(LoadResString(SZoomPercent), {QString::number(percent) + u'%'});
}
