#pragma once
// The runtime's class registry: classes registered by name so that a stored
// archive can name the class of an object and a reader can find it again.
// Names are identifiers and compare without regard to ASCII case.
//
// Threads: any thread; the registry takes its own lock.

#include "engine3d/component_streams.h"
#include "engine3d/runtime_classes.h"

#include <QString>

// Raised by FindClass for a name nobody registered: "Class <name> not found".
class EClassNotFound : public EFilerError {
public:
  using EFilerError::EFilerError;
};

// Adds the class; registering the same class again does nothing. Another class
// of the same name raises EFilerError "A class named <name> already exists".
void RegisterClass(const TClassInfo& AClass);
// The registered class of that name, or nullptr.
const TClassInfo* GetClass(const QString& AClassName);
// The registered class of that name; EClassNotFound when there is none.
const TClassInfo& FindClass(const QString& AClassName);
// How many classes are registered.
int RegisteredClassCount();
