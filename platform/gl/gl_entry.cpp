/*
 * Builds the error raised when an entry without an address is called.
 */
#include "platform/gl/gl_entry.h"

void TGLEntryBase::RaiseNotLoaded() const {
  throw EOpenGLError(std::string(FName) + ": no OpenGL function table is loaded on this thread");
}
