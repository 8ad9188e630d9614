#pragma once
// The faces a flat polygon or a multi-polygon draws: the top one facing its
// normal and the bottom one facing away, drawn in reverse order.

#include "platform/ui/enum_set.h"

#include <cstdint>

enum TPolygonPart : uint8_t { ppTop, ppBottom };
using TPolygonParts = TEnumSet<TPolygonPart>;
