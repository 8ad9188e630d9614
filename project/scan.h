#pragma once
// TScan: a depth-slice scan placed on the plan, one picture (".png", ".bmp") or one
// picture of a slice container (".spng") cut through the interpolated amplitude
// volume.
//
// Its place, size and depth come from the file name, which the 3D view writes as
// "SLICE_X=<x>_Y=<y>_Z=<z>_W=<w>_H=<h>_.png", a slice set adding "S=<step>_C=<count>_"
// and ending in ".spng"; x, y, z, w, h and the step are whole centimetres, the count
// a plain number. (x, z) is the cut's north-west corner on the plan (x east, z
// north) and y its height, negative below the zero line: the scan lies with its
// corner at (x, z), y negated is its depth, and the cuts of a set lie one step
// deeper each.
//
// Held and freed by the project's scan list; user-interface thread only.

#include "raster/bitmap32.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class TScan {
public:
  // Reads the name (EConvertError, and no scan, when a value is not a decimal
  // integer or leaves 32 bits), then loads the picture: PNGindex 0, CountSlices 1,
  // Visible false and no bitmap until a picture loads. X00m from "X=", Y00m from
  // "Z=" and Z00m from "Y=" negated, each 0 when absent; XWidthm and YHeightm 1 when
  // absent; a ".spng" name (any letter case) also gives Stepm ("S=", default 1)
  // and CountSlices ("C="). Values the 3D view never writes make no scan either
  // (EConvertError saying which): a width or length below 1 cm or beyond what
  // the plan reaches (21474.83 m), a set's step below 1 cm, a count below 1 or
  // above the pictures a set that can be read holds, and a place at either end
  // of the 32-bit range (where the writer saturates a place that did not fit).
  explicit TScan(const QString& FilenameScanBMP);
  ~TScan();
  TScan(const TScan&) = delete;
  TScan& operator=(const TScan&) = delete;

  // Loads the picture of the file by its extension, in any letter case: ".png"
  // as a PNG, ".bmp" as a Windows bitmap file, ".spng" as picture
  // PNGindex of the container; any other extension gives an empty picture. On
  // success both bitmaps are new, Visible is true and FilenameScan is the name. A
  // missing file (or a link to one) changes nothing; a picture that does not
  // decode, one larger than IsBitmapSizeAllowed accepts, or a folder by the name
  // changes nothing but PictureRefused.
  void ReloadScanFile(const QString& FilenameScanBMP);

  QString FilenameScan;
  float X00m = 0;      // plan position of the north-west corner, m ("X=")
  float Y00m = 0;      // ("Z=")
  float Z00m = 0;      // depth of the (first) slice, m ("Y=" negated)
  float XWidthm = 1;   // size on the plan, m
  float YHeightm = 1;
  float Stepm = 0;     // depth step of a slice set, m; 0 for a single picture
  int32_t CountSlices = 1;
  int32_t PNGindex = 0;
  std::unique_ptr<TBitmap32> ScanBMP;
  // The plan drawing's resized copy; created with ScanBMP.
  std::unique_ptr<TBitmap32> ScanBMPAutoSize;
  bool Visible = false;
  // The last load found the file but could not take its picture: not a picture
  // of its kind, damaged (a PNG whose chunks claim more than the file holds is
  // refused before it is decoded), too large, or no regular file.
  bool PictureRefused = false;
  // Why, in the reader's words, when PictureRefused.
  QString PictureRefusal;

private:
  // The value after key ("X=", "Y=", ...) in the file's name (its folders do not
  // count): up to the next '_', or to the extension when no '_' follows. Absent or
  // empty: 0 for "X=", "Y=", "Z=" and 1 for the others. The integer itself for "C=",
  // else the integer / 100 (centimetres). EConvertError for anything but a 32-bit
  // decimal integer.
  static float GetValueFromFileName(const QString& key, const QString& fileName);
  // The integer after key, or nothing when the key is absent or its value empty;
  // EConvertError naming the key and its text when that is no 32-bit integer.
  static std::optional<int32_t> NameValue(const QString& key, const QString& fileName);
  // EConvertError when the name's sizes, count or place are none the 3D view writes.
  static void CheckNameValues(const QString& fileName, int32_t count);
};
