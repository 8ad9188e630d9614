#pragma once
// The planning program's own pictures, drawn here: the logo of the main
// window's tool bar and the 16 x 16 pictures of the main window's commands,
// which its menus and the project windows' menus show.
//
// User-interface thread only.

#include "platform/ui/bitmap.h"

#include <cstdint>
#include <memory>

class TImageList;
class TSpeedButton;
enum class TMainCommand : uint8_t;

inline constexpr int PlanningLogoWidth = 116;
inline constexpr int PlanningLogoHeight = 40;
inline constexpr int MenuImageSize = 16;

// The program's name beside a survey plan: a base line with its profiles.
std::unique_ptr<TBitmap> MakePlanningLogo();

// Fills images (16 x 16 pictures, the rest transparent) with one picture per
// main window command, at the index of the command in TMainCommand.
void FillMenuImages(TImageList& images);
// The picture of one command, 16 x 16 on the mask colour of the command
// pictures (ButtonPictureMask), for a button that offers the same command
// elsewhere (a new report is a new document, a report opens as a project does).
void DrawMainCommandPicture(TMainCommand command, TBitmap& bitmap);
// The button's glyph becomes the command's picture.
void SetMainCommandPicture(TSpeedButton& button, TMainCommand command);
