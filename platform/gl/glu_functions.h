#pragma once
// The GLU entry table: the quadric and NURBS-curve calls of the system's GLU
// library that the scene objects make, replaceable as the GL function table
// is. The library table points every entry at GLU itself; a test installs a
// recording table instead (tests/support/recording_gl). What the real GLU
// draws goes straight to the GL library, past the GL function table.
//
// Threads: each thread has its own current table; the library table is shared
// (GLU's functions keep no state outside the objects they make).

#include "platform/gl/gl_entry.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

class TGLUEntryPoints {
  // Declared first: every entry below registers itself here on construction.
  std::vector<TGLEntryBase*> FEntries;

public:
  TGLUEntryPoints() = default;
  TGLUEntryPoints(const TGLUEntryPoints&) = delete;
  TGLUEntryPoints& operator=(const TGLUEntryPoints&) = delete;

  // Points every entry at the GLU library.
  void LoadLibraryEntries();
  // Every entry unloaded (a call raises EOpenGLError naming it).
  void Close();
  const std::vector<TGLEntryBase*>& Entries() const { return FEntries; }

  // Quadrics.
  TGLEntry<GLUquadric*()> NewQuadric{FEntries, "gluNewQuadric"};
  TGLEntry<void(GLUquadric*)> DeleteQuadric{FEntries, "gluDeleteQuadric"};
  TGLEntry<void(GLUquadric*, GLenum)> QuadricDrawStyle{FEntries, "gluQuadricDrawStyle"};
  TGLEntry<void(GLUquadric*, GLenum)> QuadricNormals{FEntries, "gluQuadricNormals"};
  TGLEntry<void(GLUquadric*, GLenum)> QuadricOrientation{FEntries, "gluQuadricOrientation"};
  TGLEntry<void(GLUquadric*, GLboolean)> QuadricTexture{FEntries, "gluQuadricTexture"};
  TGLEntry<void(GLUquadric*, GLdouble, GLdouble, GLdouble, GLint, GLint)> Cylinder{FEntries, "gluCylinder"};
  TGLEntry<void(GLUquadric*, GLdouble, GLint, GLint)> Sphere{FEntries, "gluSphere"};
  TGLEntry<void(GLUquadric*, GLdouble, GLdouble, GLint, GLint)> Disk{FEntries, "gluDisk"};
  TGLEntry<void(GLUquadric*, GLdouble, GLdouble, GLint, GLint, GLdouble, GLdouble)> PartialDisk{FEntries,
                                                                                               "gluPartialDisk"};

  // NURBS curves.
  TGLEntry<GLUnurbs*()> NewNurbsRenderer{FEntries, "gluNewNurbsRenderer"};
  TGLEntry<void(GLUnurbs*)> DeleteNurbsRenderer{FEntries, "gluDeleteNurbsRenderer"};
  TGLEntry<void(GLUnurbs*, GLenum, GLfloat)> NurbsProperty{FEntries, "gluNurbsProperty"};
  TGLEntry<void(GLUnurbs*, GLenum, _GLUfuncptr)> NurbsCallback{FEntries, "gluNurbsCallback"};
  TGLEntry<void(GLUnurbs*)> BeginCurve{FEntries, "gluBeginCurve"};
  TGLEntry<void(GLUnurbs*, GLint, GLfloat*, GLint, GLfloat*, GLint, GLenum)> NurbsCurve{FEntries,
                                                                                       "gluNurbsCurve"};
  TGLEntry<void(GLUnurbs*)> EndCurve{FEntries, "gluEndCurve"};

  // GLU's text for one of its error codes.
  TGLEntry<const GLubyte*(GLenum)> ErrorString{FEntries, "gluErrorString"};
};

// The calling thread's GLU table (the library table unless one is set).
TGLUEntryPoints& ThreadGLUTable();
// Makes a table the calling thread's; null restores the library table. The
// table must outlive its use on the thread.
void SetThreadGLUTable(TGLUEntryPoints* table);
// The table bound to the GLU library.
TGLUEntryPoints& LibraryGLUTable();
