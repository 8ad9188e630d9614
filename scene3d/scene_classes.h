#pragma once
// The scene classes by name: the table the scene stream reader consults to
// create an object of a class a stream names. Each module of the scene graph
// registers its classes in its start-up function, before any scene or form is
// read; names compare without regard to ASCII case.
//
// Threads: any thread; the table takes its own lock.

#include "engine3d/runtime_classes.h"

#include <QString>

// Adds the class; registering the same class again does nothing. Another class
// of the same name raises EFilerError "A class named <name> already exists".
void RegisterSceneClass(const TClassInfo& AClass);
// The class of that name, or nullptr when none was registered.
const TClassInfo* FindSceneClass(const QString& AClassName);
// Removes the class; nothing when it is not registered.
void UnregisterSceneClass(const TClassInfo& AClass);
// How many classes are registered.
int SceneClassCount();

// The scene module's start-up: registers the light, camera, proxy, scene,
// direct-drawing and render-point classes and declares what scene files
// store of them. Runs once; later calls do nothing.
void SceneUnitInitialization();
