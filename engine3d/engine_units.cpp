#include "engine3d/engine_units.h"

#include "engine3d/vector_geometry_feature.h"

void InitializeEngineUnits() { InitializeVectorGeometry(); }
