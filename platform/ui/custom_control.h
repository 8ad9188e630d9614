#pragma once
// Custom-drawn controls: TCustomControl (windowed: a handle, focus, keys) and
// TGraphicControl (no handle). Both draw on their Canvas in Paint.
//
// The canvas draws into the control's own picture, which the screen shows, so
// the control may draw at any time, not only in Paint: what it draws is shown
// at the next screen update and stays until drawn over. Paint runs when the
// control was invalidated, resized or shown, after the picture was cleared with
// the control's Color (unless EraseBackground is off, or the control answers
// WM_ERASEBKGND, WParam the TCanvas*, with 1); a screen update for
// drawing done outside Paint only shows the picture and runs no Paint.
//
// The picture is at most kMaxControlPicturePixels: a control sized beyond that
// gets no picture (it is never allocated); its drawing is lost and the screen
// shows its Color.
//
// Threads: user-interface thread only.

#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"

#include <cstdint>
#include <functional>
#include <memory>

class QPaintDevice;
class TControlPicture;

// The largest picture of a custom-drawn control, in pixels (4 bytes each): that
// of the largest picture the programs make (a report's, zoomed in).
inline constexpr int64_t kMaxControlPicturePixels = 750000000;

// The byte order of the pixels handed to ShowPixels: R, G, B, A or B, G, R, A
// (a 32-bit 0xAARRGGBB in little-endian memory, the picture's own order,
// copied without conversion).
enum TPixelOrder : uint8_t { poRGBA, poBGRA };

class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;

  TCanvas* Canvas();
  // Paint at the next screen update.
  void Invalidate();
  // Paint now when the control is on the screen, else when it is shown.
  void Repaint();

  // A tab stop takes the focus from the keyboard and from clicks; any windowed
  // control takes it from SetFocus.
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value);

  // False: Paint finds the picture as it was left instead of cleared with the
  // Color, so a control that keeps its own buffer may repaint only the parts
  // that changed. A picture that grows is still filled with the Color.
  bool EraseBackground() const;
  void SetEraseBackground(bool value);

  // For copies that replace the picture's pixels (a block transfer from an
  // image, whose alpha is not blended): paint gets the picture as a paint
  // device after the canvas has finished its open drawing; the screen shows the
  // result at its next update. Nothing is called while the picture is empty.
  void PaintOnPicture(const std::function<void(QPaintDevice* device)>& paint);
  // Copies a frame of width x height pixels (8 bits a channel in `order`, rows
  // top first, width * 4 bytes a row; alpha ignored) into the picture from its
  // top-left corner, clipped to the picture; shown at the next screen update.
  void ShowPixels(const uint8_t* pixels, int width, int height, TPixelOrder order = poRGBA);
  // The picture's own pixels, for a frame of exactly its size written in
  // place: B, G, R, A, rows top first, width * 4 bytes a row. The picture is
  // opaque: the A bytes are not read, and a frame may leave any value there.
  // nullptr when the picture is not width x height (or empty), or where its
  // pixels are not in that byte order (a big-endian machine). What was
  // written shows at the next screen update after ShowPicturePixels.
  uint8_t* PicturePixels(int width, int height);
  void ShowPicturePixels();

protected:
  // Client coordinates of the mouse event being handled (the last one that
  // reached the control), for handlers that get no position (DblClick).
  TPoint MouseClientPos() const;

private:
  std::unique_ptr<TControlPicture> picture_;
  bool tabStop_ = false;
};

class TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;

  TCanvas* Canvas();
  void Invalidate();
  void Repaint();

  // Off (the start): Paint finds the picture cleared with the Color, as a
  // windowed control's. On: it finds it clear, and the control shows only what
  // it draws, over whatever lies under it (a shape's corners show the picture
  // it is drawn on).
  bool Transparent() const;
  void SetTransparent(bool value);

protected:
  TPoint MouseClientPos() const;
  bool FillsBackground() const override { return !Transparent(); }

private:
  std::unique_ptr<TControlPicture> picture_;
};
