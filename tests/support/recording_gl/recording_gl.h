#pragma once
// A GL function table that records instead of drawing: every entry of a
// TGLExtensionsAndEntryPoints is replaced by a function that appends the call
// to the log of the calling thread's recorder, written as
//   glMaterialfv(GL_FRONT, GL_AMBIENT, (0.2, 0.2, 0.2, 1))
// (GL enumerants by name, attribute masks as names joined by "|", vectors and
// matrices by value, numbers in their shortest exact form). Queries answer
// from the test's script: glGetIntegerv/glGetDoublev and glGetFloatv from the
// values set with SetInteger and SetFloats (glGetTexParameteriv and
// glGetTexLevelParameteriv answer by their parameter name too), each writing
// exactly as many values as GL writes for the name (QueryValueCount), zeros
// where the script has none; glGetError
// from a queue, glGen* hand out increasing names, glIs* is true for generated names not yet deleted. The
// version and extension flags are the table's own fields: the test sets them.
//
// Construction makes the table the calling thread's GL table and the recorder
// the thread's recorder, so engine code runs against it without a context;
// destruction restores the thread's previous table and recorder.
//
// The recorder's GLU table (GLU) is installed with it as the thread's GLU
// table: its calls go to the same log, GLU objects named by kind and number
//   gluNewNurbsRenderer()  gluNurbsProperty(nurbs1, GLU_SAMPLING_TOLERANCE, 50)
// (quadric1, quadric2, ... and nurbs1, ...), GLU enumerants by name, knot and
// control-point arrays by value. Nothing is drawn: what real GLU draws is
// checked by pixels.
//
// Threads: a recorder belongs to the thread that made it. A recording entry
// called on a thread without a recorder raises EOpenGLError.

#include "platform/gl/gl_functions.h"
#include "platform/gl/glu_functions.h"

#include <GL/gl.h>

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TRecordingGL {
public:
  TRecordingGL();
  ~TRecordingGL();
  TRecordingGL(const TRecordingGL&) = delete;
  TRecordingGL& operator=(const TRecordingGL&) = delete;

  // The recording table (installed as the thread's table while this lives).
  TGLExtensionsAndEntryPoints Table;
  // The recording GLU table (the thread's GLU table while this lives).
  TGLUEntryPoints GLU;

  // Every call since construction or the last ClearLog, in order.
  const std::vector<std::string>& Log() const { return FLog; }
  void ClearLog() { FLog.clear(); }
  // The calls whose name is name ("glEnable").
  std::vector<std::string> CallsOf(std::string_view name) const;
  size_t CountOf(std::string_view name) const { return CallsOf(name).size(); }

  // What glGetIntegerv / glGetFloatv answer for pname; more values than GL
  // writes for it raise EOpenGLError (a script no GL could answer).
  void SetInteger(GLenum pname, std::initializer_list<GLint> values);
  void SetFloats(GLenum pname, std::initializer_list<GLfloat> values);
  // Queued for glGetError, first in first out; an empty queue answers GL_NO_ERROR.
  void PushError(GLenum error) { FErrors.push_back(error); }
  // glGenLists answers 0 (the GL's failure) while set.
  bool FailGenLists = false;
  // What glGetAttribLocation answers for an attribute name (-1 when unset).
  void SetAttribLocation(const std::string& name, GLint location) { FAttribLocations[name] = location; }
  GLint AttribLocation(const std::string& name) const;
  // While not 0, gluEndCurve reports this error code to the renderer's
  // GLU_NURBS_ERROR callback, as GLU does for a curve it cannot draw.
  GLenum NurbsErrorAtEndCurve = 0;

  // Sets every version flag up to major.minor and clears the others.
  void SetVersion(int major, int minor);

  // The recorder of the calling thread, or null.
  static TRecordingGL* Current();

  // Used by the recording entries.
  void Append(std::string call) { FLog.push_back(std::move(call)); }
  // The script's values for pname, or null when it has none.
  const std::vector<GLint>* IntegerScript(GLenum pname) const;
  const std::vector<GLfloat>* FloatScript(GLenum pname) const;
  GLenum NextError();
  GLuint Generate(char kind, GLsizei count);
  void Delete(char kind, GLuint name) { FAlive.erase({kind, name}); }
  bool IsAlive(char kind, GLuint name) const { return FAlive.count({kind, name}) != 0; }
  // A new GLU object of a kind ("quadric", "nurbs") and its logged name.
  void* NewGLUObject(const std::string& kind);
  std::string GLUObjectName(const void* object) const;
  void SetNurbsErrorCallback(const void* renderer, _GLUfuncptr callback) { FNurbsErrorCallbacks[renderer] = callback; }
  _GLUfuncptr NurbsErrorCallback(const void* renderer) const;

private:
  static void CheckScriptCount(GLenum pname, size_t count);

  std::vector<std::string> FLog;
  std::map<GLenum, std::vector<GLint>> FIntegers;
  std::map<GLenum, std::vector<GLfloat>> FFloats;
  std::deque<GLenum> FErrors;
  std::map<char, GLuint> FNextName;
  std::set<std::pair<char, GLuint>> FAlive;
  std::map<std::string, GLint> FAttribLocations;
  std::deque<char> FGLUObjects;  // addresses that stand for GLU objects
  std::map<const void*, std::string> FGLUNames;
  std::map<std::string, int> FGLUCounts;
  std::map<const void*, _GLUfuncptr> FNurbsErrorCallbacks;
  TGLExtensionsAndEntryPoints* FPreviousTable;
  TGLUEntryPoints* FPreviousGLUTable;
  TRecordingGL* FPreviousRecorder;
};

// Points every entry of a GLU table at the recording functions.
void BindRecordingGLUTable(TGLUEntryPoints& table);

// Points every entry of table at the recording functions (logging to the
// calling thread's recorder) and marks it loaded, version 2.1: how a test
// context class makes its own table record.
void BindRecordingTable(TGLExtensionsAndEntryPoints& table);

// How many values glGet* or glGetTex(Level)Parameter* writes for pname (4 for
// GL_VIEWPORT, 16 for a matrix, 1 for a limit).
size_t QueryValueCount(GLenum pname);
// The name of a GL enumerant as the log writes it ("GL_DEPTH_TEST"; hex when unknown).
std::string RecordedEnumName(GLenum value);
// A float as the log writes it: the shortest text that reads back to the same value.
std::string RecordedFloat(float value);
std::string RecordedFloat(double value);
