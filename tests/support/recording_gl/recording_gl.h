#pragma once
// A GL function table that records instead of drawing: every entry of a
// TGLExtensionsAndEntryPoints is replaced by a function that appends the call
// to the log of the calling thread's recorder, written as
//   glMaterialfv(GL_FRONT, GL_AMBIENT, (0.2, 0.2, 0.2, 1))
// (GL enumerants by name, attribute masks as names joined by "|", vectors and
// matrices by value, numbers in their shortest exact form). Queries answer
// from the test's script: glGetIntegerv/glGetFloatv from the values set with
// SetInteger/SetFloats (0 when unset; glGetTexParameteriv and
// glGetTexLevelParameteriv answer by their parameter name too), glGetError
// from a queue, glGen* hand out increasing names, glIs* is true for generated names not yet deleted. The
// version and extension flags are the table's own fields: the test sets them.
//
// Construction makes the table the calling thread's GL table and the recorder
// the thread's recorder, so engine code runs against it without a context;
// destruction restores the thread's previous table and recorder.
//
// Threads: a recorder belongs to the thread that made it. A recording entry
// called on a thread without a recorder raises EOpenGLError.

#include "platform/gl/gl_functions.h"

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

  // Every call since construction or the last ClearLog, in order.
  const std::vector<std::string>& Log() const { return FLog; }
  void ClearLog() { FLog.clear(); }
  // The calls whose name is name ("glEnable").
  std::vector<std::string> CallsOf(std::string_view name) const;
  size_t CountOf(std::string_view name) const { return CallsOf(name).size(); }

  // What glGetIntegerv / glGetFloatv answer for pname.
  void SetInteger(GLenum pname, std::initializer_list<GLint> values) { FIntegers[pname] = values; }
  void SetFloats(GLenum pname, std::initializer_list<GLfloat> values) { FFloats[pname] = values; }
  // Queued for glGetError, first in first out; an empty queue answers GL_NO_ERROR.
  void PushError(GLenum error) { FErrors.push_back(error); }
  // What glGetAttribLocation answers for the attribute name (-1 when unset).
  void SetAttribLocation(const std::string& name, GLint location) { FAttribLocations[name] = location; }
  // glGenLists answers 0 (the GL's failure) while set.
  bool FailGenLists = false;

  // Sets every version flag up to major.minor and clears the others.
  void SetVersion(int major, int minor);

  // The recorder of the calling thread, or null.
  static TRecordingGL* Current();

  // Used by the recording entries.
  void Append(std::string call) { FLog.push_back(std::move(call)); }
  GLint IntegerAnswer(GLenum pname, GLint* out) const;
  void FloatAnswer(GLenum pname, GLfloat* out) const;
  GLenum NextError();
  GLuint Generate(char kind, GLsizei count);
  void Delete(char kind, GLuint name) { FAlive.erase({kind, name}); }
  bool IsAlive(char kind, GLuint name) const { return FAlive.count({kind, name}) != 0; }
  GLint AttribLocation(const std::string& name) const;

private:
  std::vector<std::string> FLog;
  std::map<GLenum, std::vector<GLint>> FIntegers;
  std::map<GLenum, std::vector<GLfloat>> FFloats;
  std::map<std::string, GLint> FAttribLocations;
  std::deque<GLenum> FErrors;
  std::map<char, GLuint> FNextName;
  std::set<std::pair<char, GLuint>> FAlive;
  TGLExtensionsAndEntryPoints* FPreviousTable;
  TRecordingGL* FPreviousRecorder;
};

// Points every entry of table at the recording functions (logging to the
// calling thread's recorder) and marks it loaded, version 2.1: how a test
// context class makes its own table record.
void BindRecordingTable(TGLExtensionsAndEntryPoints& table);

// The name of a GL enumerant as the log writes it ("GL_DEPTH_TEST"; hex when unknown).
std::string RecordedEnumName(GLenum value);
// A float as the log writes it: the shortest text that reads back to the same value.
std::string RecordedFloat(float value);
std::string RecordedFloat(double value);
