#include "engine3d/gl_context.h"

#include "platform/gl/thread_gl_table.h"

TGLExtensionsAndEntryPoints& ThreadGLFunctions() { return ThreadGLTable(); }

void MakeThreadGLTable(TGLExtensionsAndEntryPoints* table) { SetThreadGLTable(table); }
