#pragma once
// The rows of a project window's strip box: how high a strip and its side
// rulers are, and where each strip given out stands, free of the window.

#include <cstdint>

class TSite;

// The height of one strip, and of its side rulers, in a strip box boxHeight
// pixels high: what the box has above its 20-pixel margin shared among count
// strips, or when count is 0 among the site's profiles (at most five); the
// whole box for a site without profiles.
int32_t StripFrameHeight(int32_t boxHeight, int32_t count, int32_t profiles);

// Every profile of the site gets the site's strip height (at least a pixel)
// and its row; the first strip given out is the lowest.
void PlaceStrips(TSite& site);
