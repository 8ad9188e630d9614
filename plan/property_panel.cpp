/*
 * Keeps a table of panel makers indexed by kind, filled by registration and read when a panel is
 * made, and gives panels their window as narrower interfaces.
 */
#include "plan/property_panel.h"

#include "plan/project_form.h"

#include <array>

namespace {

std::array<TPanelMaker, kPanelKindCount>& PanelMakers() {
  // Built on the first call, so a maker registered during static initialization still finds the
  // table constructed.
  static std::array<TPanelMaker, kPanelKindCount> makers;
  return makers;
}

}  // namespace

TPropertyPanel::TPropertyPanel(TProjectForm* window, TPanelKind kind)
    : TCustomFrame(window), window_(window), kind_(kind) {}

// These conversions to base interfaces need the complete TProjectForm, which the header only
// forward-declares.
IPanelWindow* TPropertyPanel::Window() const { return window_; }
IProjectPanelWindow* TPropertyPanel::ProjectWindow() const { return window_; }
ISitePanelWindow* TPropertyPanel::SiteWindow() const { return window_; }
IProfilePanelWindow* TPropertyPanel::ProfileWindow() const { return window_; }
ITreePanelWindow* TPropertyPanel::TreeWindow() const { return window_; }

void RegisterPanelMaker(TPanelKind kind, TPanelMaker maker) {
  PanelMakers()[static_cast<size_t>(kind)] = std::move(maker);
}

TPropertyPanel* MakePropertyPanel(TPanelKind kind, TProjectForm* window) {
  const TPanelMaker& maker = PanelMakers()[static_cast<size_t>(kind)];
  // Calling an empty std::function would throw, so an unregistered kind gives nullptr instead.
  return maker ? maker(window) : nullptr;
}
