#pragma once
// TBaseLine: the straight reference line of a site, along which its profiles are
// laid out on the plan. Points and the length are in 1e-5 m, the azimuth in 1e-5
// degree clockwise from the plan's +Y axis (9000000 points along +X).
//
// Invariant kept by the setters: the end point is the base point moved by Length in
// direction AzimuthBaseLine, up to rounding to whole units (halves to even). All
// arithmetic is done in 64 bits or extended precision; a result outside 32 bits
// saturates.
//
// A line along +Y gets the azimuth 36000000 and one along -X, or of zero length,
// 63000000; these are kept and written as they are, the sine and cosine of the end
// point make them point the right way.
//
// Owned by its site; user-interface thread only.

#include <QString>

#include <cstdint>

class TBaseLine {
public:
  // Base point (0, 0), Length 1000000 (10 m), end point (1000000, 0), azimuth 9000000.
  TBaseLine() = default;

  bool NeedForSave() const { return FNeedForSave; }
  int32_t XBasePoint() const { return FXBasePoint; }
  int32_t YBasePoint() const { return FYBasePoint; }
  int32_t XEndPoint() const { return FXEndPoint; }
  int32_t YEndPoint() const { return FYEndPoint; }
  int32_t AzimuthBaseLine() const { return FAzimuthBaseLine; }
  int32_t Length() const { return FLength; }

  // Each setter does nothing for the stored value; otherwise it stores the value,
  // restores the invariant and sets NeedForSave (never cleared here).
  // Length and azimuth move the end point.
  void SetLength(int32_t value);
  void SetAzimuthBaseLine(int32_t value);
  // The end point moves by the same difference: length and azimuth stay.
  void SetXBasePoint(int32_t value);
  void SetYBasePoint(int32_t value);
  // Length and azimuth follow from the two points.
  void SetXEndPoint(int32_t value);
  void SetYEndPoint(int32_t value);

  // One key=value line of the project file's base-line section: "LENGTH",
  // "XBASEPOINT", "YBASEPOINT", "XENDPOINT", "YENDPOINT" or "AZIMUTHBASELINE" (any
  // letter case) with a signed 32-bit decimal value calls the matching setter. A
  // value that is not a decimal integer or leaves 32 bits raises EConvertError and
  // changes nothing. False, with nothing changed, for any other key and for a
  // negative length, which no base line has.
  bool SetSaveParams(const QString& SParams);
  // Whether the base line holds the value of line SParams, one SetSaveParams
  // took: whether a save writes it back. The base point is held exactly; the
  // length, the end point and the azimuth as far as recomputing them from one
  // another rounds (2 units and a millionth of the length, along the line). A
  // block of lines that do not fit one line (an end point off the length and
  // azimuth) leaves some of them not held, as the setters of the later lines
  // move what the earlier ones set. True for a key that is not the base line's.
  bool HoldsSaveParams(const QString& SParams) const;

  // Grows whenever the points of any base line change: a sum over base lines
  // noted with it stands while it stays.
  static uint64_t Moves() { return moves_; }

private:
  static inline uint64_t moves_ = 0;
  void EndPointFromLengthAndAzimuth();
  void LengthAndAzimuthFromPoints();
  // Azimuth of the vector from the base point to the end point.
  int32_t CalcAzimuth() const;

  bool FNeedForSave = false;
  int32_t FXBasePoint = 0;
  int32_t FYBasePoint = 0;
  int32_t FXEndPoint = 1000000;
  int32_t FYEndPoint = 0;
  int32_t FAzimuthBaseLine = 9000000;
  int32_t FLength = 1000000;
};
