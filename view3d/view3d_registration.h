#pragma once
// How the 3D window meets the rest of the program: its making at start-up,
// its registration as the project windows' 3D window, the key hook's 3D window
// and a language switch's dependent windows, and the neighbours it reaches
// (the main window as host, the report editor). The window takes its places
// in the program's context (project/planning_context.h) and reaches its
// neighbours through it here and nowhere else.
//
// User-interface thread only.

#include "plan/plan_windows.h"
#include "project/language_dependents.h"
#include "project/project_windows.h"

class TPlanningContext;

class Tgl3DForm;

// The program's 3D window lives only in the context's places (its 3D window,
// its keys): a language switch and the start-up's second set-up reach it
// there.

// Registers the start-up's makers: TStartupForm::View3d makes the 3D window
// in context (MakeGl3DForm); TStartupForm::Palette3d makes the palette dialog
// (PropertyPalMakerForm, palette_dialog.h), runs its set-up once more and then
// the window's second set-up (StartCreate); TStartupForm::SliceProperties
// makes the depth slices' dialog (SlicePropertyForm, slice_property_form.h).
void RegisterView3dForms(TPlanningContext& context);
// Makes the 3D window, owned by the application, and registers it in context
// (RegisterView3dWindow).
void MakeGl3DForm(TPlanningContext& context);

// The window becomes the project windows' 3D window (I3DViewWindow), the key
// hook's (I3DWindowKeys) and part of the language switch's windows, after the
// report editor's own: a switch frees the report windows' state before and
// sets up the 3D window, then the report windows, after.
void RegisterView3dWindow(TPlanningContext& context, Tgl3DForm* window);
// Undoes what RegisterView3dWindow did for this window (a window freed):
// each place is emptied only while the window still holds it; when it held
// one, the language switch's windows fall back to the report editor's.
void UnregisterView3dWindow(TPlanningContext& context, Tgl3DForm* window);
// What a language switch reaches through the 3D library.
ILanguageDependents& View3dLanguageDependents();

// The neighbours the window reaches: the main window (its 3D settings and
// folders) and the report editor.
I3DWindowHost& View3dHost(const TPlanningContext& context);
IReportWindow& View3dReportWindow(const TPlanningContext& context);
