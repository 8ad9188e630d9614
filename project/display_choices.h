#pragma once
// The captions of the main window's three display-choice buttons: how many
// profile strips are shown, the strips' horizontal-to-vertical proportion and
// their zoom, each from the index of the chosen popup item.

#include "platform/rtl/resource_strings.h"

#include <QString>

#include <cstdint>
#include <optional>

RESOURCESTRING(SDisplayUpToProfiles, "Display up to\r\n%s profiles");
RESOURCESTRING(SProportionalXY, "X:Y\r\n%s");
RESOURCESTRING(SDistance, "Distance");
RESOURCESTRING(SZoomPercent, "Zoom\r\n%s");

// "Display up to\r\n5 profiles" for index 2 (1, 3, 5, 7 strips for 0..3);
// nullopt for any other index: the caption stays as it was.
std::optional<QString> ProfilesOnViviraCaption(int32_t index);
// "X:Y\r\nDistance 2:1" for index 2 (4:1, 3:1, 2:1, 1:1, 1:2 for 0..4; 1:1 for
// any other index).
QString ProportionalCaption(int32_t index);
// "Zoom\r\n30%" for index 2: 10 x index + 10 percent.
QString ZoomCaption(int32_t index);
