#pragma once
// The report file ".mpreport" and its picture: writing a list of shapes and
// the background picture, and reading them back.
//
// The report file is UTF-16LE text without byte-order mark, every line ending
// in CR LF: "[MPREPORTVERSION]", "VERSION=01", "[SHAPES]" when there are
// shapes, then one line per shape. A shape line is a run of right-aligned
// decimal fields (colours as the signed value of 0x00BBGGRR, booleans 1 or 0)
// split on blanks when read; text shapes carry their face name and text by
// count. The picture is a JPEG beside it (ReportPictureName).
//
// The editor hands in its shapes and picture and takes back what was read;
// nothing here shows a message: the texts are handed back for the editor to
// show. User-interface thread (the picture is a toolkit bitmap).

#include "platform/rtl/resource_strings.h"
#include "platform/ui/bitmap.h"
#include "project/data_file_names.h"  // ReportPictureName
#include "report/shape_mod.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

RESOURCESTRING(SIncorrectFileVersion, "Incorrect file version (%s > %s)");
RESOURCESTRING(SNoSaveReport, "Report %s is not saved: %s");
RESOURCESTRING(SReportNotAReport, "%s is not a report: its line %d should read \"%s\".");
RESOURCESTRING(SReportLineNotValid, "Line %d of the report %s cannot be read:\r\n%s");
RESOURCESTRING(SReportNotRead, "The report %s could not be read: %s.");
RESOURCESTRING(SReportTooLarge, "%s is not a report: it holds %s bytes, more than a report of the most shapes (%s).");
RESOURCESTRING(SReportPictureNotRead,
               "The picture of the report %s cannot be read:\r\n%s\r\n"
               "The report is shown on a blank picture and keeps no name: Save asks where to write it.");
RESOURCESTRING(SReportTooManyShapes, "The report %s holds more than %d shapes: line %d and those after it are left out.");

// The most shapes a report holds.
constexpr int MaxReportShapes = 2001;

// The largest picture the editor shows: Zoom In stops before the picture
// control passes a side or the area. No shape read from a file is larger, so
// that a damaged line cannot make the editor draw a shape of gigabytes.
constexpr int MaxReportPictureSide = 32000;
constexpr int64_t MaxReportPictureArea = 750000000;
// Whether width x height, in 1/scale pixels (scale 1 to 1000), fits both limits.
bool FitsLargestReportPicture(int64_t width, int64_t height, int64_t scale = 1);

// A new report's picture size, and that of the white picture a report is
// shown on when its own cannot be read.
constexpr int FirstReportPictureSide = 1000;
std::unique_ptr<TBitmap> BlankReportPicture();

// One shape as the file keeps it: its record and whether it is shown.
struct TReportShape {
  TShapeRec ShapeRec;
  bool Visible = true;
};

// The report's text as written: the header lines and one line per shape, each
// ending in CR LF. Every shape's Num becomes its position in the list.
QString ReportFileText(std::vector<TReportShape>& shapes);

// Writes the report file and its picture (JPEG). Both are written beside their
// targets and replace them only when both are complete. False on any failure,
// with message "Report <reportName> is not saved: <why>"; the old files then stay. On
// success pictureName is the picture's file name.
bool SaveReportFile(const QString& reportName, std::vector<TReportShape>& shapes, TBitmap& picture,
                    QString& pictureName, QString& message);

enum TReportLoadStatus : uint8_t {
  rlLoaded,  // the whole file read, with its picture; no Message
  rlNotOpened,  // the report file cannot be opened: nothing read
  rlRefused,  // not a report (no header, larger than a report can be) or a newer
              // version: nothing read, Message says so
  rlDamaged  // the picture cannot be read, a line cannot be read, or shapes past the
             // most a report holds: the shapes before the line and the picture when
             // it could be read are taken; Message names the files and the reasons
};

struct TReportLoad {
  TReportLoadStatus Status = rlNotOpened;
  std::vector<TReportShape> Shapes;
  // The picture beside the file; null when it cannot be opened or decoded
  // (Status is then rlDamaged).
  std::unique_ptr<TBitmap> Picture;
  QString PictureName;
  // The picture's file as its reader's open file showed it.
  TDiskStamp PictureFile;
  QString Message;
};

// Reads report file reportName and the picture beside it. The first line and
// the file's size are checked before the rest is read, the version before
// anything is taken, so with rlNotOpened and rlRefused the caller keeps its
// shapes and picture as they are. Numbers are held to what the editor shows:
// coordinates within the format's fields (-9999.999 to 99999.999), shapes and
// node spans no larger than the largest picture, styles among the toolkit's.
TReportLoad LoadReportFile(const QString& reportName);
