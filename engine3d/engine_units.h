#pragma once
// Start-up and shut-down of the 3D engine. Start-up runs each engine unit's
// initialisation once, in the engine's unit order, before the planning
// program's main window exists:
//    1, 2  floating-point control (fpu_control.h), set explicitly
//    3     vector geometry: the processor flag (from the raster library's
//          processor query, so after RasterLibraryStartup)
//    4     cross-platform services: the start value of ElapsedMilliseconds
//    5     log: nothing
//    6     GL entry points: the floating-point control again
//    7     persistence: TPersistentObjectList registered
//    8     colours: nothing to build (system colours are resolved on use)
//    9     contexts: the calling thread marked as the engine's main thread, the
//          context manager, the coordinator-class slot
//   10     XCollection: nothing
//   11     vector and number lists registered (all but TIntegerList and
//          TByteList, which are never stored by name)
//   12     images: nothing
//   13     coordinates: TGLCoordinates2, 3 and 4 registered
//   14     multitexture: contexts create TGLMultitextureCoordinator
//   15     textures: the four texture-image classes and ".bmp" -> TBitmap
//   16     materials: TGLMaterialLibrary, TGLMaterial and TGLShader registered
//   17     platform context: TGLWin32Context registered
// EngineStartupTrace lists the steps run, "N unit".
// EngineStartServiceContext starts the service thread and its context; the
// planning program calls it once its application object is initialised.
// Shut-down runs the finalisations in reverse (the trace gets "~N unit" for
// each): the service thread ends (destroying the service context), the manager
// is freed when no context is left, the context classes are forgotten, then the
// engine log is freed. Both are idempotent and serialise on an internal lock;
// the acquisition program never runs them.

#include <QStringList>

void EngineStartup();
void EngineStartServiceContext();
void EngineShutdown();
bool EngineStarted();
// Every step run since the process started, start-ups and shut-downs.
QStringList EngineStartupTrace();
