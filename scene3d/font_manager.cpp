/*
 * Turns ranges of font characters into OpenGL display lists, one per character, and shares them
 * between callers by reference count. GetFontBase finds or creates an entry and has BuildLists
 * compile it when the current context has no lists for it yet. Each successful GetFontBase is to
 * be paired with a Release; the last one frees the entry and its lists. FCurrentBase carries the
 * new list base from BuildLists to the handle's OnAllocate callback.
 */
#include "scene3d/font_manager.h"

#include "engine3d/gl_context.h"
#include "engine3d/state_cache.h"

#include <algorithm>

namespace font_manager_detail {

std::unique_ptr<TFontManager>& ManagerHolder() {
  static std::unique_ptr<TFontManager> manager;
  return manager;
}

void RemoveClient(TFontEntry& entry, IFontManagerClient* client) {
  std::erase(entry.FClients, client);
}

}  // namespace font_manager_detail

TFontManager::TFontManager()
    : FaceOpener([](const QString& name, TFontStyles styles) { return TGlyphOutlineFace::Open(name, styles); }) {}

// Entries that still have references are freed as well and their clients notified. FreeEntry
// erases the entry it is given, which ends the loop.
TFontManager::~TFontManager() {
  while (!FEntries.empty()) FreeEntry(FEntries.back().get());
}

// The name is compared without regard to case, the two floats exactly, so deviations of 0.1 and
// 0.11 make separate entries.
TFontEntry* TFontManager::FindFont(const QString& aName, TFontStyles aStyles, int32_t aLastChar, int32_t aFirstChar,
                                   float aDeviation, float aExtrusion) const {
  for (const auto& entry : FEntries) {
    if (entry->Name.compare(aName, Qt::CaseInsensitive) == 0 && entry->Styles == aStyles &&
        entry->Extrusion == aExtrusion && entry->allowedDeviation == aDeviation && entry->firstChar == aFirstChar &&
        entry->lastChar == aLastChar)
      return entry.get();
  }
  return nullptr;
}

TFontEntry* TFontManager::GetFontBase(const QString& aName, TFontStyles aStyles, IFontManagerClient* aClient,
                                      int32_t aLastChar, int32_t aFirstChar, float aDeviation, float aExtrusion) {
  TFontEntry* entry = FindFont(aName, aStyles, aLastChar, aFirstChar, aDeviation, aExtrusion);
  std::unique_ptr<TFontEntry> created;
  bool clientAdded = false;
  if (entry) {
    ++entry->RefCount;
    // A client is listed once however many references it takes, so FreeEntry notifies it once.
    if (aClient && std::find(entry->FClients.begin(), entry->FClients.end(), aClient) == entry->FClients.end()) {
      entry->FClients.push_back(aClient);
      clientAdded = true;
    }
    // An entry built in another context falls through to BuildLists, which compiles its lists for
    // this one.
    if (entry->FVirtualHandle->IsAllocatedForContext()) return entry;
  } else {
    created = std::make_unique<TFontEntry>();
    entry = created.get();
    entry->Name = aName;
    entry->Styles = aStyles;
    entry->Extrusion = aExtrusion;
    entry->RefCount = 1;
    entry->firstChar = aFirstChar;
    entry->lastChar = aLastChar;
    entry->allowedDeviation = aDeviation;
    if (aClient) entry->FClients.push_back(aClient);
    // Characters 32 to 255 give 224 lists. A reversed range gives 0 here and is rejected in
    // BuildLists. The destroy callback holds its own copy of the count, so it need not read the
    // entry.
    const GLsizei count = std::max<GLsizei>(aLastChar - aFirstChar + 1, 0);
    entry->FVirtualHandle = std::make_unique<TGLVirtualHandle>();
    entry->FVirtualHandle->OnAllocate = [this](TGLVirtualHandle*, GLuint& handle) { handle = FCurrentBase; };
    entry->FVirtualHandle->OnDestroy = [count](TGLVirtualHandle*, GLuint& handle) {
      ThreadGLFunctions().DeleteLists(handle, count);
      handle = 0;
    };
  }
  try {
    BuildLists(*entry);
  } catch (...) {
    // An existing entry stays in use by others, so only this call's reference and registration are
    // taken back. A new entry is simply destroyed with its unique_ptr.
    if (!created) {
      --entry->RefCount;
      if (clientAdded) font_manager_detail::RemoveClient(*entry, aClient);
    }
    throw;
  }
  // Entries are listed only after a successful build, so FindFont cannot return a half-built one.
  if (created) FEntries.push_back(std::move(created));
  return entry;
}

void TFontManager::BuildLists(TFontEntry& entry) {
  const int32_t count = entry.lastChar - entry.firstChar + 1;
  if (count <= 0) throw EFontManagerError(QStringLiteral("FontManager: font creation failed"));
  // The flag follows the end of the range, not the single character: in a range of 0 to 300, code
  // 65 is also read as wide.
  const bool wide = entry.lastChar >= 256;
  // Every glyph is read before a list is asked for, so a font that cannot be
  // read leaves nothing behind in GL.
  std::vector<TGlyphMesh> glyphs;
  try {
    std::unique_ptr<TGlyphOutlineFace> face = FaceOpener(entry.Name, entry.Styles);
    if (!face) throw EGlyphOutlineError("no face");
    glyphs.reserve(static_cast<size_t>(count));
    // Glyph i belongs to code firstChar + i. With firstChar 32, code 65 gets index 33 and
    // therefore list base + 33.
    for (int32_t code = entry.firstChar; code <= entry.lastChar; ++code)
      glyphs.push_back(face->Glyph(GlyphCharacter(code, wide), entry.allowedDeviation));
  } catch (const EGlyphOutlineError&) {
    throw EFontManagerError(QStringLiteral("FontManager: font creation failed"));
  }

  TGLContext* context = RequireCurrentContext();
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  const GLuint base = gl.GenLists(count);
  if (base == 0) throw EFontManagerError(QStringLiteral("FontManager: no more display lists available"));
  FCurrentBase = base;
  const GLuint allocated = entry.FVirtualHandle->AllocateHandle();
  FCurrentBase = 0;
  // A handle other than base does not own the new block, so the block is deleted here.
  if (allocated != base) {
    gl.DeleteLists(base, count);
    throw EFontManagerError(QStringLiteral("FontManager: font creation failed"));
  }
  TGLStateCache& states = context->GLStates();
  try {
    for (int32_t i = 0; i < count; ++i) {
      states.NewList(base + static_cast<GLuint>(i), GL_COMPILE);
      try {
        EmitGlyphList(gl, glyphs[static_cast<size_t>(i)], entry.Extrusion);
      } catch (...) {
        // The open list must be closed before the exception leaves, because OpenGL cannot start
        // another list inside it.
        states.EndList();
        throw;
      }
      states.EndList();
    }
  } catch (...) {
    // Only this context's lists: another context may be drawing the entry.
    entry.FVirtualHandle->ContextDestroying();
    throw EFontManagerError(QStringLiteral("FontManager: font creation failed"));
  }
  // The metrics are replaced only once every list is compiled, so a failed rebuild keeps the
  // earlier ones.
  entry.glyphMetrics.clear();
  entry.glyphMetrics.reserve(glyphs.size());
  for (const TGlyphMesh& glyph : glyphs) entry.glyphMetrics.push_back(glyph.Metrics);
}

void TFontManager::Release(TFontEntry* entry, IFontManagerClient* aClient) {
  if (!entry) return;
  // The pointer is looked up before it is dereferenced, so releasing an entry that FreeEntry has
  // already removed does nothing.
  if (std::none_of(FEntries.begin(), FEntries.end(), [entry](const auto& e) { return e.get() == entry; })) return;
  --entry->RefCount;
  if (aClient) {
    aClient->NotifyFontChanged();
    // Removing the client before FreeEntry runs keeps it from being notified a second time.
    font_manager_detail::RemoveClient(*entry, aClient);
  }
  if (entry->RefCount <= 0) FreeEntry(entry);
}

void TFontManager::FreeEntry(TFontEntry* entry) {
  const auto found =
      std::find_if(FEntries.begin(), FEntries.end(), [entry](const auto& e) { return e.get() == entry; });
  if (found == FEntries.end()) return;
  // The entry leaves the list and its handle is destroyed before any client is told, so a client
  // that calls back into the manager no longer finds it. The object itself lives until the
  // notifications are done.
  std::unique_ptr<TFontEntry> owned = std::move(*found);
  FEntries.erase(found);
  owned->FVirtualHandle.reset();
  const std::vector<IFontManagerClient*> clients = std::move(owned->FClients);
  for (IFontManagerClient* client : clients) client->NotifyFontChanged();
}

TFontManager* FontManager() {
  auto& holder = font_manager_detail::ManagerHolder();
  if (!holder) holder = std::make_unique<TFontManager>();
  return holder.get();
}

// A later FontManager call creates a new, empty manager.
void FreeFontManager() { font_manager_detail::ManagerHolder().reset(); }

UINT FontManagerMessage() {
  // Windows returns the same number for the same string to every program in the session, so one
  // registration per process is enough.
  static const UINT number = RegisterWindowMessage(QStringLiteral("GLStage FontManagerMessage"));
  return number;
}
