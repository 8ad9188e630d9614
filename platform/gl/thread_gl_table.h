#pragma once
// The calling thread's GL function table: every GL call of the engine goes
// through the table this returns. While no context has set one on the thread
// it is the placeholder, a table that was never loaded, so a call made without
// an active context raises EOpenGLError naming the call.
//
// Threads: each thread has its own current table; the placeholder is shared and
// never loaded.

#include "platform/gl/gl_functions.h"

// The calling thread's table (the placeholder when none is set).
TGLExtensionsAndEntryPoints& ThreadGLTable();
// Makes a table the calling thread's; null restores the placeholder. The table
// must outlive its use on the thread (the context code clears it before the
// table goes).
void SetThreadGLTable(TGLExtensionsAndEntryPoints* table);
// The process's placeholder table.
TGLExtensionsAndEntryPoints& PlaceholderGLTable();
