#pragma once
// The engine's start-up work, run once before the planning program's main
// window exists: the vector geometry's processor flag from the processor query.

void InitializeEngineUnits();
