#pragma once
// The texts of the interpolation run's progress caption.

#include "platform/rtl/resource_strings.h"

RESOURCESTRING(SStatusRunSlow, "RUN SLOW");
