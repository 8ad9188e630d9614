#pragma once
// Start-up and shut-down of the 3D engine. Start-up runs each engine unit's
// initialisation once, before the planning program's main window exists: the
// vector geometry's processor flag (from the raster library's processor query,
// so after RasterLibraryStartup), the start value of ElapsedMilliseconds and
// the registration of TPersistentObjectList and of the vector and number lists
// (all but TIntegerList and TByteList), so that object-list archives find them
// by name.
// It also marks the calling thread as the engine's main thread, creates the
// context manager, registers the platform context class (TGLWin32Context) and
// installs the multitexture-coordinator class.
// EngineStartServiceContext starts the service thread and its context; the
// planning program calls it once its application object is initialised.
// Shut-down ends the service thread (which destroys the service context),
// frees the manager when no context is left, forgets the context classes, then
// frees the engine log. Both are idempotent and serialise on an
// internal lock; the acquisition program never runs them.

void EngineStartup();
void EngineStartServiceContext();
void EngineShutdown();
bool EngineStarted();
