#pragma once
// The piece of a project's background picture that the plan's plot shows, at
// plot size (the project's BackBMPplaneInChart).

#include "plan/plan_geometry.h"

class TVandrelProject;

// Rebuilds BackBMPplaneInChart for view on a plot of plotWidth x plotHeight
// pixels: the source piece (the full picture, or the half-size copy when more
// than a quarter of the picture's width is in view) is resampled with the
// Lanczos kernel onto white; what lies beyond the picture stays white. Without
// a picture the piece is dropped and the result is true. False, with nothing
// changed, when PlanBackPicture refuses (xScale, yScale: the zoom pending,
// both 0 for none). The hourglass shows meanwhile.
bool PrepareBackPicture(TVandrelProject& project, const TPlanRange& view, int plotWidth, int plotHeight,
                        long double xScale, long double yScale);
