/*
 * Binds the GLU entry table to the linked library and picks the table a thread's calls go through.
 * A thread that has set no table gets one shared table, built and bound on first use.
 */
#include "platform/gl/glu_functions.h"

namespace {

thread_local TGLUEntryPoints* tGLUTable = nullptr;

}  // namespace

void TGLUEntryPoints::LoadLibraryEntries() {
  NewQuadric.Bind(&gluNewQuadric);
  DeleteQuadric.Bind(&gluDeleteQuadric);
  QuadricDrawStyle.Bind(&gluQuadricDrawStyle);
  QuadricNormals.Bind(&gluQuadricNormals);
  QuadricOrientation.Bind(&gluQuadricOrientation);
  QuadricTexture.Bind(&gluQuadricTexture);
  Cylinder.Bind(&gluCylinder);
  Sphere.Bind(&gluSphere);
  Disk.Bind(&gluDisk);
  PartialDisk.Bind(&gluPartialDisk);
  NewNurbsRenderer.Bind(&gluNewNurbsRenderer);
  DeleteNurbsRenderer.Bind(&gluDeleteNurbsRenderer);
  NurbsProperty.Bind(&gluNurbsProperty);
  NurbsCallback.Bind(&gluNurbsCallback);
  BeginCurve.Bind(&gluBeginCurve);
  NurbsCurve.Bind(&gluNurbsCurve);
  EndCurve.Bind(&gluEndCurve);
  ErrorString.Bind(&gluErrorString);
}

// Walks the list the entries registered themselves in, so a new entry is closed here unasked,
// though LoadLibraryEntries needs a line for it.
void TGLUEntryPoints::Close() {
  for (TGLEntryBase* entry : FEntries) entry->SetProc(nullptr);
}

TGLUEntryPoints& LibraryGLUTable() {
  // Initialisation of a local static runs once even when threads race here, so none gets a
  // half-bound table.
  static TGLUEntryPoints* table = [] {
    auto* library = new TGLUEntryPoints();  // lives as long as the process
    library->LoadLibraryEntries();
    return library;
  }();
  return *table;
}

TGLUEntryPoints& ThreadGLUTable() { return tGLUTable ? *tGLUTable : LibraryGLUTable(); }

void SetThreadGLUTable(TGLUEntryPoints* table) { tGLUTable = table; }
