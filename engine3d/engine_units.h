#pragma once
// Start-up and shut-down of the 3D engine. Start-up runs each engine unit's
// initialisation once, before the planning program's main window exists: the
// vector geometry's processor flag (from the raster library's processor query,
// so after RasterLibraryStartup), the start value of ElapsedMilliseconds and
// the registration of TPersistentObjectList and of the vector and number lists
// (all but TIntegerList and TByteList), so that object-list archives find them
// by name.
// Shut-down frees the engine log. Both are idempotent and serialise on an
// internal lock; the acquisition program never runs them.

void EngineStartup();
void EngineShutdown();
bool EngineStarted();
