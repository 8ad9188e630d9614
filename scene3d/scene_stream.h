#pragma once
// The scene classes' published properties (what a scene file stores of each
// object); the reading and writing itself is TGLStage's (stage.h).

// Declares the published properties of the scene objects and of the scene.
// Run by the scene module's start-up; later calls replace the same
// declarations.
void DeclareScenePublishedProperties();
