#pragma once
// What the main window does with the active project window when the
// acquisition program reports a saved data file (codes 300 and 102 of the
// copy-data link): the sites of the project re-read or add the file through
// the window, and the window then aligns, repaints and selects. A project
// window that takes part implements this beside IProjectWindowCommands; the
// main window finds it on the active window (a window without it is left
// alone).
//
// User-interface thread only.

#include <QString>

#include <cstdint>

class TControl;

class IProjectWindowLink {
public:
  virtual ~IProjectWindowLink() = default;
  // The window's strip box as a site's ReopenProfiles and AddProfiles take it.
  virtual TControl* LinkStripBox() = 0;
  // Aligns the GPS profiles to their tracks.
  virtual void SetSinhronizeGPSprofiles() = 0;
  virtual void LinkRepaintAfterAddArrows() = 0;
  // ChangeSelected: the site and its profile selected in the window.
  virtual void LinkChangeSelected(int32_t site, int32_t profile) = 0;
  // Opens the property panel of the selected profile.
  virtual void LinkEditProfile() = 0;
  virtual void LinkResizeAllAxis() = 0;
  // While a file is read again: the tree, property box, strips and plan are
  // hidden and the progress panel shows text with its bar full; the window is
  // repainted and pending messages run.
  virtual void LinkShowProgress(const QString& text) = 0;
  // The progress panel hidden, the panels shown again.
  virtual void LinkHideProgress() = 0;
  virtual void LinkSizeArrowGPS() = 0;
  virtual void LinkRepaintWindow() = 0;
  virtual void LinkRepaintPlan() = 0;
};
