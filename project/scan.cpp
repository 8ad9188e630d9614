#include "project/scan.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "project/project_routines.h"
#include "project/slice_container.h"

#include <QFileInfo>

#include <exception>
#include <limits>

RESOURCESTRING(SSlicePictureTooLarge, "Its picture of %d x %d pixels is larger than a slice may be.");
RESOURCESTRING(SSliceValueNotWhole, "the value %s%s in its name is not a whole number of 32 bits.");
RESOURCESTRING(SSliceSizeNotPositive, "the value %s%d in its name is no size: a slice is at least 1 cm wide and long.");
RESOURCESTRING(SSliceCountNotPositive, "the value C=%d in its name is no count of pictures.");
RESOURCESTRING(SSliceCountBeyondSet, "the value C=%d in its name is more than the %d pictures its set holds.");
RESOURCESTRING(SSlicePlaceAtRangeEnd,
               "the value %s%d in its name is at the end of what a name holds: the place did not fit in it.");
RESOURCESTRING(SSliceSizeBeyondPlan,
               "the value %s%d in its name is no size: a slice is at most %d cm wide and long, as far as the plan "
               "reaches.");
RESOURCESTRING(SSliceStepNotPositive,
               "the value S=%d in its name is no step: the slices of a set lie at least 1 cm apart, one below the "
               "other.");

namespace {

// The widest a plan reaches, in centimetres: 2^31 - 1 counts of 10 um.
constexpr int32_t LargestSliceCentimetres = std::numeric_limits<int32_t>::max() / 1000;

}  // namespace

TScan::TScan(const QString& FilenameScanBMP) : FilenameScan(FilenameScanBMP) {
  // Every value is read and checked before anything loads: a bad name makes no scan.
  const float x = GetValueFromFileName(QStringLiteral("X="), FilenameScanBMP);
  const float y = GetValueFromFileName(QStringLiteral("Y="), FilenameScanBMP);
  const float z = GetValueFromFileName(QStringLiteral("Z="), FilenameScanBMP);
  const float w = GetValueFromFileName(QStringLiteral("W="), FilenameScanBMP);
  const float h = GetValueFromFileName(QStringLiteral("H="), FilenameScanBMP);
  const bool sliceSet = SameFileExt(FilenameScanBMP, QStringLiteral(".spng"));
  const float step = sliceSet ? GetValueFromFileName(QStringLiteral("S="), FilenameScanBMP) : 0;
  const int32_t count = sliceSet ? NameValue(QStringLiteral("C="), FilenameScanBMP).value_or(1) : 1;
  CheckNameValues(FilenameScanBMP, count);
  // The 3D view writes a set's step as whole centimetres of at least 1.
  if (sliceSet)
    if (const std::optional<int32_t> s = NameValue(QStringLiteral("S="), FilenameScanBMP); s && *s < 1)
      throw EConvertError(Format(LoadResString(SSliceStepNotPositive), {*s}));

  ReloadScanFile(FilenameScanBMP);
  // A set's count says how many pictures the scan offers; the set, when it is
  // there to be read, must hold them.
  if (sliceSet && ScanBMP) {
    const std::optional<int64_t> held = SpngImageCount(FilenameScanBMP);
    if (held && count > *held) throw EConvertError(Format(LoadResString(SSliceCountBeyondSet), {count, *held}));
  }

  // The 3D view names a cut by its north-west corner B: "X=" the plan's x,
  // "Y=" the cut's height (negative below the zero line) and "Z=" the plan's
  // y. The plan's corner is (x, north), the depth the height negated.
  X00m = x;
  Y00m = z;
  Z00m = y != 0 ? -y : 0;
  XWidthm = w;
  YHeightm = h;
  if (sliceSet) {
    Stepm = step;
    CountSlices = count;
  }
}

void TScan::CheckNameValues(const QString& fileName, int32_t count) {
  for (const QString& key : {QStringLiteral("W="), QStringLiteral("H=")}) {
    const std::optional<int32_t> size = NameValue(key, fileName);
    if (size && *size < 1) throw EConvertError(Format(LoadResString(SSliceSizeNotPositive), {key, *size}));
    // The plan places everything in 32-bit counts of 10 um: a slice wider
    // than that reaches is none the 3D view made.
    if (size && *size > LargestSliceCentimetres)
      throw EConvertError(Format(LoadResString(SSliceSizeBeyondPlan), {key, *size, LargestSliceCentimetres}));
  }
  if (count < 1) throw EConvertError(Format(LoadResString(SSliceCountNotPositive), {count}));
  // The 3D view writes the corner of a cut as whole centimetres saturated to
  // 32 bits: a value at either end of that range is a place that did not fit.
  for (const QString& key : {QStringLiteral("X="), QStringLiteral("Y="), QStringLiteral("Z=")})
    if (const std::optional<int32_t> place = NameValue(key, fileName);
        place && (*place == std::numeric_limits<int32_t>::min() || *place == std::numeric_limits<int32_t>::max()))
      throw EConvertError(Format(LoadResString(SSlicePlaceAtRangeEnd), {key, *place}));
}

TScan::~TScan() = default;

void TScan::ReloadScanFile(const QString& FilenameScanBMP) {
  // A folder by that name is there: its open is refused below and told.
  if (!QFileInfo::exists(FilenameScanBMP)) return;
  auto bitmap = std::make_unique<TBitmap32>();
  auto autoSize = std::make_unique<TBitmap32>();
  QString refusal;
  bool loaded = true;
  if (SameFileExt(FilenameScanBMP, QStringLiteral(".png"))) {
    loaded = LoadPngImage(*bitmap, FilenameScanBMP, &refusal);
  } else if (SameFileExt(FilenameScanBMP, QStringLiteral(".bmp"))) {
    try {
      TFileStream stream(FilenameScanBMP, fmOpenRead | fmShareDenyWrite);
      bitmap->LoadFromStream(stream);
    } catch (const std::exception& e) {  // not a bitmap file, cut short, or too large to hold
      loaded = false;
      refusal = QString::fromStdString(e.what());
    }
  } else if (SameFileExt(FilenameScanBMP, QStringLiteral(".spng"))) {
    loaded = LoadSpngImage(*bitmap, FilenameScanBMP, PNGindex, &refusal);
  }
  if (loaded && !IsBitmapSizeAllowed(bitmap->Width(), bitmap->Height())) {
    loaded = false;
    refusal = Format(LoadResString(SSlicePictureTooLarge), {bitmap->Width(), bitmap->Height()});
  }
  PictureRefused = !loaded;
  PictureRefusal = loaded ? QString() : refusal;
  if (PictureRefused) return;
  ScanBMP = std::move(bitmap);
  ScanBMPAutoSize = std::move(autoSize);
  Visible = true;
  FilenameScan = FilenameScanBMP;
}

std::optional<int32_t> TScan::NameValue(const QString& key, const QString& fileName) {
  const QString name = ExtractFileName(fileName);
  const qsizetype p = name.indexOf(key);
  if (p < 0) return std::nullopt;
  const qsizetype start = p + key.size();
  qsizetype end = name.indexOf(u'_', start);
  if (end < 0) {
    end = name.lastIndexOf(u'.');
    if (end < start) end = name.size();
  }
  const QString text = name.mid(start, end - start);
  if (text.isEmpty()) return std::nullopt;
  try {
    return StrToDecimalInt32(text);
  } catch (const EConvertError&) {
    throw EConvertError(Format(LoadResString(SSliceValueNotWhole), {key, text}));
  }
}

float TScan::GetValueFromFileName(const QString& key, const QString& fileName) {
  const std::optional<int32_t> value = NameValue(key, fileName);
  if (!value) return key == QStringLiteral("X=") || key == QStringLiteral("Y=") || key == QStringLiteral("Z=") ? 0 : 1;
  if (key == QStringLiteral("C=")) return static_cast<float>(*value);
  return static_cast<float>(static_cast<long double>(*value) / 100);
}
