/*
 * Keeps one table pointer per thread and turns a null one into the shared placeholder, so callers
 * get a reference without checking for null.
 */
#include "platform/gl/thread_gl_table.h"

namespace {
thread_local TGLExtensionsAndEntryPoints* tCurrentGLTable = nullptr;
}  // namespace

TGLExtensionsAndEntryPoints& PlaceholderGLTable() {
  // Created closed and never initialised.
  static TGLExtensionsAndEntryPoints placeholder;
  return placeholder;
}

TGLExtensionsAndEntryPoints& ThreadGLTable() {
  return tCurrentGLTable ? *tCurrentGLTable : PlaceholderGLTable();
}

void SetThreadGLTable(TGLExtensionsAndEntryPoints* table) { tCurrentGLTable = table; }
