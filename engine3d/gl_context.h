#pragma once
// The engine's way to the calling thread's OpenGL function table. Every GL
// call of the engine goes through the table ThreadGLFunctions returns: the
// table of the context active on the thread, or the placeholder (never loaded,
// so a call raises EOpenGLError naming it) while none is.

#include "platform/gl/gl_functions.h"

TGLExtensionsAndEntryPoints& ThreadGLFunctions();
// Makes a context's table the calling thread's without changing the current
// context; null restores the placeholder.
void MakeThreadGLTable(TGLExtensionsAndEntryPoints* table);
