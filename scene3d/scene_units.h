#pragma once
// Start-up and shut-down of the scene graph. The planning program runs the
// start-up once before any window exists, after the engine's start-up
// (engine_units.h), so that every form and scene file that names a scene class
// can be read. Each module runs its own start-up, in this order:
//    1  scene              the light, camera, proxy, scene, direct-drawing,
//                          render-point and memory-viewer classes; the counter
//                          frequency used for frame timing
//    2  basic objects      dummy cube, plane, sprite, points, lines, cube,
//                          sphere, superellipsoid
//    3  viewer             TGLStageViewer
//    4  OpenGL binding     the floating-point control (every exception masked,
//                          rounding to nearest: fpu_control.h)
//    5  mesh               TGLMesh
//    6  cadencer           TGLCadencer, the "TickGLCadencer" message, the
//                          cadencer's copy of the counter frequency (0 when the
//                          clock reports none)
//    7  geometric objects  cylinder, cone, torus, disk, arrow line, annulus,
//                          frustum, polygon, capsule, arrow arc
//    8  multi-polygon      TGLMultiPolygon
//    9  extrusion          solid of revolution, extrusion solid, pipe
//   10  graph              height field, XYZ grid
//   11  mirror             TGLMirror
//   12  3D text            TGLSpaceText, the "GLStage FontManagerMessage" message
//   13  bitmap font        TGLBitmapFont, TGLFlatText
//   14  Windows font       TGLWindowsBitmapFont, the NT-family flag
//   15  behaviours         TGLBInertia and TGLBAcceleration with the XCollection
//                          item registry
//   16  particles          TGLParticles
//   17  HUD objects        the HUD sprite and the three HUD texts
//   18  in-scene GUI       the in-scene controls
// Every class a module names is registered with the scene classes
// (scene_classes.h), the table the scene reader consults; registering a class
// again keeps one entry.
//
// A counter guards each module: a start-up runs the modules not running, a
// shut-down, in reverse order, undoes the running ones (the behaviours module
// unregisters its item classes, the cadencer module frees the ASAP handler and
// its list; the others have nothing to undo). A shut-down without a start-up
// does nothing. SceneGraphStartupTrace lists the steps run, "N module" and
// "~N module".
//
// Threads: the user-interface thread; the calls serialise on an internal lock.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

void SceneGraphStartup();
void SceneGraphShutdown();
// True once every module has started and until the next shut-down of one.
bool SceneGraphStarted();
// Every step run since the process started, start-ups and shut-downs.
QStringList SceneGraphStartupTrace();

// One module, by its name above ("behaviours", "cadencer", ...): started when
// it is not running, shut down when it is. False for a name not in the table.
bool SceneModuleStartup(const QString& module);
bool SceneModuleShutdown(const QString& module);

// The process-wide values the start-up sets (0 and false before it).
// Counts per second of the monotonic clock, read by the scene module.
int64_t SceneCounterFrequency();
// The cadencer module's copy; 0 when the clock was reported unavailable.
int64_t CadencerCounterFrequency();
// Whether the system counts as of the NT family: then the Windows bitmap font
// takes a glyph's text extent as its width, without the font metrics'
// correction. True on this system.
bool NTFamilySystem();

// What the modules ask for the clock's frequency: false when the clock is not
// available. Tests put a reader of their own in; an empty one restores the
// monotonic clock's. Returns the reader it replaced.
using TCounterFrequencyReader = std::function<bool(int64_t& frequency)>;
TCounterFrequencyReader SetCounterFrequencyReader(TCounterFrequencyReader reader);
