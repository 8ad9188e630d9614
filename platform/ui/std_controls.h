#pragma once
// TLabel (a line of text, over a QLabel), TCheckBox (over a QCheckBox) and
// TGroupBox (a frame with a title that holds controls, over a QGroupBox).
//
// A label sizes itself to its text while AutoSize is on (the default); a
// wrapping one only its height. A label of a fixed width whose
// EllipsisPosition is epPathEllipsis shows a text too long for it with its
// middle left out ("/surveys/…/north_backplane.jpg"), both ends kept, and the
// whole text as its tool tip; its Caption stays the whole text. A check
// box runs OnClick whenever its state changes: a click, the space key, or the
// program setting Checked to the other state; setting the state it already has
// runs nothing.
//
// Threads: user-interface thread only.

#include "platform/ui/controls.h"

#include <QMetaObject>

#include <cstdint>

class QCheckBox;
class QLabel;

enum TEllipsisPosition : uint8_t { epNone, epPathEllipsis };

class TLabel : public TControl {
public:
  explicit TLabel(TComponent* AOwner);

  QString Text() const override;
  void SetText(const QString& value) override;
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  // Breaks the text into lines at word boundaries to fit the label's width.
  // With AutoSize a wrapping label keeps the width it is given and takes the
  // height its lines need.
  bool WordWrap() const;
  void SetWordWrap(bool value);
  TEllipsisPosition EllipsisPosition() const { return ellipsis_; }
  void SetEllipsisPosition(TEllipsisPosition value);
  void SetBounds(int left, int top, int width, int height) override;
  TLabel* CreateClone(TComponent* AOwner) const override;

private:
  QLabel* Label() const;
  void AdjustSize();
  // The text as the label's width lets it show.
  void ShowText();
  bool autoSize_ = true;
  TEllipsisPosition ellipsis_ = epNone;
};

class QGroupBox;

// The caption is the frame's title; child controls are placed in the box's
// coordinates, the title inside them.
class TGroupBox : public TWinControl {
public:
  explicit TGroupBox(TComponent* AOwner);
  QString Text() const override;
  void SetText(const QString& value) override;

private:
  QGroupBox* Box() const;
};

class TCheckBox : public TWinControl {
public:
  explicit TCheckBox(TComponent* AOwner);
  ~TCheckBox() override;

  QString Text() const override;
  void SetText(const QString& value) override;
  bool Checked() const;
  void SetChecked(bool value);
  // Push-like: the box shows as a toggle button, raised while unchecked and
  // pressed while checked, without its check mark.
  bool PushLike() const { return pushLike_; }
  void SetPushLike(bool value);
  // The copy takes the state and the look without running its OnClick.
  TCheckBox* CreateClone(TComponent* AOwner) const override;

private:
  QCheckBox* Box() const;
  bool pushLike_ = false;
  QMetaObject::Connection toggled_;
};
