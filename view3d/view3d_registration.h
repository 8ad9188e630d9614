#pragma once
// How the 3D window meets the rest of the program: its making at start-up,
// its registration as the project windows' 3D window, the key hook's 3D window
// and a language switch's dependent windows, and the neighbours it reaches
// (the main window as host, the report editor). Every registry the window
// uses is reached here and nowhere else.
//
// User-interface thread only.

#include "plan/plan_windows.h"
#include "project/language_dependents.h"
#include "project/project_windows.h"

class Tgl3DForm;

// The program's 3D window, made by the start-up (MakeGl3DForm); nullptr
// before and after.
extern Tgl3DForm* gl3DForm;

// Registers the start-up's makers: TStartupForm::View3d makes gl3DForm;
// TStartupForm::Palette3d runs the window's second set-up (StartCreate).
void RegisterView3dForms();
// Makes gl3DForm and registers it (RegisterView3dWindow).
void MakeGl3DForm();

// The window becomes the project windows' 3D window (I3DViewWindow), the key
// hook's (I3DWindowKeys) and part of the language switch's windows, after the
// report editor's own: a switch frees the report windows' state before and
// sets up the 3D window, then the report windows, after.
void RegisterView3dWindow(Tgl3DForm* window);
// Undoes what RegisterView3dWindow did for this window (a window freed).
void UnregisterView3dWindow(Tgl3DForm* window);
// What a language switch reaches through the 3D library.
ILanguageDependents& View3dLanguageDependents();

// The neighbours the window reaches: the main window (its 3D settings and
// folders) and the report editor.
IProjectWindowHost& View3dHost();
IReportWindow& View3dReportWindow();
