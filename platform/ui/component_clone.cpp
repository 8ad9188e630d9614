#include "platform/ui/component_clone.h"

#include "platform/ui/chart.h"
#include "platform/ui/controls.h"

#include <algorithm>
#include <vector>

namespace {

QString IndexedName(const QString& name, int index) {
  return name.isEmpty() ? QString() : name + QStringLiteral("_") + QString::number(index);
}

TComponent* CloneOne(const TComponent& source, TComponent* owner, int index) {
  TComponent* clone = source.CreateClone(owner);
  if (!clone) throw EComponentError("A component of this class cannot be copied: " + source.Name().toStdString());
  try {
    clone->SetName(IndexedName(source.Name(), index));
  } catch (...) {
    clone->Free();
    throw;
  }
  return clone;
}

// Moves a control that is out of its parent's alignment past every control
// aligned to that side, so that aligning it again puts it after them. Moving it
// to the opposite side instead would not do when the parent is too small for
// the others: there it lands among them.
void PlaceBeyondSide(TControl& control, TAlign align) {
  const TWinControl* parent = control.Parent();
  if (!parent || (align != alTop && align != alBottom && align != alLeft && align != alRight)) return;
  const bool vertical = align == alTop || align == alBottom;
  const bool fromStart = align == alTop || align == alLeft;
  bool any = false;
  int edge = 0;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    const TControl& other = *parent->Controls(i);
    if (&other == &control || other.Align() != align) continue;
    // The edge it shows toward the middle: the bottom or right edge of one
    // aligned from the start, the top or left edge of one aligned from the end.
    const int start = vertical ? other.Top() : other.Left();
    const int value = fromStart ? start + (vertical ? other.Height() : other.Width()) : start;
    edge = !any ? value : fromStart ? std::max(edge, value) : std::min(edge, value);
    any = true;
  }
  if (!any) return;
  switch (align) {
    case alTop: control.SetTop(edge + 1); break;
    case alBottom: control.SetTop(edge - control.Height() - 1); break;
    case alLeft: control.SetLeft(edge + 1); break;
    case alRight: control.SetLeft(edge - control.Width() - 1); break;
    default: break;
  }
}

}  // namespace

TComponent* CloneComponentWithIndex(int index, TWinControl* parent, TComponent* source) {
  if (!source) return nullptr;
  TComponent* owner = source->Owner();
  TComponent* clone = CloneOne(*source, owner, index);

  if (auto* chart = dynamic_cast<TChart*>(source)) {
    auto* chartClone = static_cast<TChart*>(clone);
    for (int i = 0; i < chart->SeriesCount(); ++i) {
      auto* series = static_cast<TChartSeries*>(CloneOne(*chart->Series(i), owner, index));
      series->SetParentChart(chartClone);
    }
  }

  auto* control = dynamic_cast<TControl*>(source);
  auto* controlClone = dynamic_cast<TControl*>(clone);
  if (!control || !controlClone) return clone;
  controlClone->SetParent(parent ? parent : control->Parent());

  if (owner) {
    // The owner's list grows while the children are copied: take it first.
    std::vector<TControl*> children;
    for (int i = 0; i < owner->ComponentCount(); ++i)
      if (auto* child = dynamic_cast<TControl*>(owner->Components(i)); child && child->Parent() == control)
        children.push_back(child);
    auto* container = dynamic_cast<TWinControl*>(controlClone);
    for (TControl* child : children) CloneComponentWithIndex(index, container, child);
  }

  const TAlign align = controlClone->Align();
  if (align != alNone) {
    controlClone->SetAlign(alNone);
    PlaceBeyondSide(*controlClone, align);
    controlClone->SetAlign(align);
  }
  return clone;
}
