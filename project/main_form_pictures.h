#pragma once
// The planning program's own pictures, drawn here: the logo of the main
// window's tool bar and the 16 x 16 pictures of the main window's commands,
// which its menus and the project windows' menus show.
//
// User-interface thread only.

#include "platform/ui/bitmap.h"

#include <memory>

class TImageList;

inline constexpr int PlanningLogoWidth = 116;
inline constexpr int PlanningLogoHeight = 40;
inline constexpr int MenuImageSize = 16;

// The program's name beside a survey plan: a base line with its profiles.
std::unique_ptr<TBitmap> MakePlanningLogo();

// Fills images (16 x 16 pictures, the rest transparent) with one picture per
// main window command, at the index of the command in TMainCommand.
void FillMenuImages(TImageList& images);
