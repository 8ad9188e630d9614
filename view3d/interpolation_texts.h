/*
 * Defines the messages around the start of an interpolation run: a slow-run label, the radius
 * warning with its detail line and question, and the notice for an empty view.
 */
#pragma once
// The texts of the interpolation run's progress caption.

#include "platform/rtl/resource_strings.h"

RESOURCESTRING(SStatusRunSlow, "RUN SLOW");
RESOURCESTRING(S3DRadiusTooSmall, "The radii are too small for the data: the volume would hold no data between traces or samples.");
// Takes five strings in this order: a leading label, trace spacing, sample spacing, least radius,
// least vertical radius.
RESOURCESTRING(S3DRadiusTooSmallFor,
               "%s: traces %s m apart, samples %s m apart; Radius at least %s m, vertical radius at least %s m.");
RESOURCESTRING(S3DRadiusStartAnyway, "Start the interpolation anyway?");
RESOURCESTRING(S3DNoProfileToInterpolate,
               "No profile with data is shown in the 3D View: there is nothing to interpolate.");
