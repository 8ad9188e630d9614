/*
 * Shows a still picture or, once frames are set, an animation in its place. Changes to the
 * picture, the layout flags or the frames end in Invalidate, and the next Paint reads the state
 * afresh. The timer calls NextFrame; UpdateTimer derives its interval and whether it runs from
 * delay_, animate_ and the frame count, so it must follow a change to any of them. DestRect places
 * the still picture only: frames obey Stretch but not Proportional or Center.
 */
#include "platform/ui/image.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/timers.h"

#include <QWidget>

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TBitmap>()) {
  Widget()->resize(105, 105);
  SetColor(clNone);
  // Edits made through Picture() repaint the control once the bitmap reports them.
  picture_->OnChange = [this](TObject*) { Invalidate(); };
  timer_ = new TTimer(this);
  timer_->SetEnabled(false);
  timer_->OnTimer = [this](TObject*) { NextFrame(); };
}

TImage::~TImage() { Destroying(); }

void TImage::SetStretch(bool value) {
  stretch_ = value;
  Invalidate();
}

void TImage::SetProportional(bool value) {
  proportional_ = value;
  Invalidate();
}

void TImage::SetCenter(bool value) {
  center_ = value;
  Invalidate();
}

TRect TImage::DestRect() const {
  const int cw = ClientWidth(), ch = ClientHeight();
  int w = picture_->Width(), h = picture_->Height();
  if (stretch_ || (proportional_ && (w > cw || h > ch))) {
    // The zero tests guard the division below; a picture without width or height takes the whole
    // client area instead. Example of a fit: 200 x 100 in a 100 x 30 control first becomes 100 x
    // 50, which is too high, and then 60 x 30.
    if (proportional_ && w > 0 && h > 0) {
      // Fit the longer side first, then the other one when it still overflows.
      const long double aspect = static_cast<long double>(w) / h;
      if (w > h) {
        w = cw;
        h = static_cast<int>(cw / aspect);
        if (h > ch) {
          h = ch;
          w = static_cast<int>(ch * aspect);
        }
      } else {
        h = ch;
        w = static_cast<int>(ch * aspect);
        if (w > cw) {
          w = cw;
          h = static_cast<int>(cw / aspect);
        }
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  // Negative when the picture is larger than the control, so it overhangs both sides alike: 120 in
  // 100 gives -10.
  const int left = center_ ? (cw - w) / 2 : 0;
  const int top = center_ ? (ch - h) / 2 : 0;
  return Rect(left, top, left + w, top + h);
}

void TImage::SetFrames(std::vector<std::unique_ptr<TBitmap>> frames) {
  frames_ = std::move(frames);
  // The old index could lie beyond the new list, and Paint uses it unchecked.
  frame_ = 0;
  UpdateTimer();
  Invalidate();
}

void TImage::SetAnimate(bool value) {
  animate_ = value;
  UpdateTimer();
}

void TImage::SetAnimationDelay(unsigned value) {
  delay_ = value;
  UpdateTimer();
}

void TImage::UpdateTimer() {
  timer_->SetInterval(delay_);
  // A single frame has nothing to change to, so the timer needs at least two.
  timer_->SetEnabled(animate_ && frames_.size() > 1);
}

void TImage::NextFrame() {
  // Also keeps the modulo below from dividing by zero. With 8 frames, frame 7 is followed by 0.
  if (frames_.empty()) return;
  frame_ = (frame_ + 1) % FrameCount();
  Invalidate();
}

void TImage::Paint() {
  TBitmap* shown = frames_.empty() ? picture_.get() : frames_[static_cast<size_t>(frame_)].get();
  if (!shown->Empty()) {
    if (!frames_.empty()) {
      if (stretch_)
        Canvas()->StretchDraw(Rect(0, 0, ClientWidth(), ClientHeight()), *shown);
      else
        Canvas()->Draw(0, 0, *shown);
    } else {
      const TRect dest = DestRect();
      if (dest.Right - dest.Left == shown->Width() && dest.Bottom - dest.Top == shown->Height())
        Canvas()->Draw(dest.Left, dest.Top, *shown);
      else
        Canvas()->StretchDraw(dest, *shown);
    }
  }
  TGraphicControl::Paint();
}

TImage* TImage::CreateClone(TComponent* AOwner) const {
  auto* clone = new TImage(AOwner);
  clone->AssignControl(*this);
  clone->picture_->Assign(*picture_);
  std::vector<std::unique_ptr<TBitmap>> frames;
  // Each image owns its bitmaps, so the frames are copied one by one, not shared.
  for (const auto& frame : frames_) {
    frames.push_back(std::make_unique<TBitmap>());
    frames.back()->Assign(*frame);
  }
  // The clone starts at frame 0, whichever frame this image shows.
  clone->SetFrames(std::move(frames));
  clone->stretch_ = stretch_;
  clone->proportional_ = proportional_;
  clone->center_ = center_;
  clone->delay_ = delay_;
  // Comes last because its UpdateTimer call hands the timer the delay_ and frames copied above.
  clone->SetAnimate(animate_);
  return clone;
}

std::vector<std::unique_ptr<TBitmap>> RunningBarFrames(int width, int height) {
  std::vector<std::unique_ptr<TBitmap>> frames;
  constexpr int kFrames = 8;
  for (int f = 0; f < kFrames; ++f) {
    auto frame = std::make_unique<TBitmap>();
    frame->SetPixelFormat(pf32bit);
    frame->SetSize(width, height);
    TCanvas& canvas = *frame->Canvas();
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(Rect(0, 0, width, height));
    canvas.Brush()->SetColor(clNavy);
    // Whole pixels: width 100 gives a step of 12, the last bar covers 84 to 96 and the final 4
    // columns stay background. A width below 8 gives an empty bar.
    const int step = width / kFrames;
    canvas.FillRect(Rect(f * step, 0, f * step + step, height));
    frames.push_back(std::move(frame));
  }
  return frames;
}
