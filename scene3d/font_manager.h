#pragma once
// TFontManager: the display lists of extruded glyphs, shared between every
// text that asks for the same font (name without case, styles, first and last
// code, deviation and extrusion). One entry holds one list per code of its
// range, made from the glyph service (glyph_outlines.h) in the em unit, and
// the glyphs' metrics; it lives while a text references it.
//
// An entry's lists belong to the context that was current when they were
// built: its handle's name in that context is the first list, and destroying
// the handle deletes all n of them. A text drawn in a context where the
// entry's handle has no name gets the lists built there as well.
//
// Failures of GetFontBase leave the manager as it was (no entry added, no
// reference or client kept, no list left behind): EFontManagerError "FontManager:
// no more display lists available" when GL gives no lists, "FontManager: font
// creation failed" when the font file cannot be read, a glyph cannot be loaded
// or tessellated, or the lists cannot be recorded.
//
// The manager tells a client that it must forget its entry with the message
// registered as "GLStage FontManagerMessage", delivered as a direct call of the
// client's NotifyFontChanged.
//
// Threads: user-interface thread (the one that draws) only.

#include "engine3d/gl_context_handle.h"
#include "platform/ui/graphics.h"
#include "platform/ui/messages.h"
#include "scene3d/glyph_outlines.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class EFontManagerError : public std::runtime_error {
public:
  explicit EFontManagerError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What the manager calls on a text that uses one of its entries.
class IFontManagerClient {
public:
  // The entry is gone or no longer the client's: forget it, fetch again
  // before the next drawing.
  virtual void NotifyFontChanged() = 0;

protected:
  ~IFontManagerClient() = default;
};

struct TFontEntry {
  QString Name;
  // Its name in a context is the first list; destruction deletes the n lists.
  std::unique_ptr<TGLVirtualHandle> FVirtualHandle;
  TFontStyles Styles;
  float Extrusion = 0;
  int32_t RefCount = 0;
  float allowedDeviation = 0;
  int32_t firstChar = 0;
  int32_t lastChar = 0;
  // One per code of the range, firstChar first.
  std::vector<TGlyphMetricsFloat> glyphMetrics;
  std::vector<IFontManagerClient*> FClients;
};

class TFontManager : public TObject {
public:
  TFontManager();
  // Frees every entry as Release does when its count reaches 0.
  ~TFontManager() override;
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;

  TFontEntry* FindFont(const QString& aName, TFontStyles aStyles, int32_t aLastChar, int32_t aFirstChar,
                       float aDeviation, float aExtrusion) const;
  // The entry for the font, its count raised and aClient listed; its lists
  // built in the current context when its handle has no name there.
  TFontEntry* GetFontBase(const QString& aName, TFontStyles aStyles, IFontManagerClient* aClient, int32_t aLastChar,
                          int32_t aFirstChar, float aDeviation, float aExtrusion);
  // Nothing for a null entry. The count drops; aClient (when given) is told
  // and removed; at 0 the lists are deleted, the remaining clients told and
  // the entry freed.
  void Release(TFontEntry* entry, IFontManagerClient* aClient);

  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
  TFontEntry* Items(int32_t index) const { return FEntries.at(static_cast<size_t>(index)).get(); }

  // How a font's glyphs are read; a test may put another reader here.
  std::function<std::unique_ptr<TGlyphOutlineFace>(const QString& name, TFontStyles styles)> FaceOpener;

private:
  void BuildLists(TFontEntry& entry);
  void FreeEntry(TFontEntry* entry);

  std::vector<std::unique_ptr<TFontEntry>> FEntries;
  // The first list of the entry being built, what its handle's allocation takes.
  GLuint FCurrentBase = 0;
};

// The process's manager, made on first use.
TFontManager* FontManager();
// Frees the manager (the unit's end); the next FontManager() makes a new one.
void FreeFontManager();

// The number registered for "GLStage FontManagerMessage".
UINT FontManagerMessage();
