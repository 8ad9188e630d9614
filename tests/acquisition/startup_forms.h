// The long-lived dialogs the acquisition program's start-up makes: owned by
// the application, they outlive the main window, so a test that started the
// program in this process frees them at its end for the next one.
#pragma once

#include "acquisition/settings_form.h"
#include "platform/ui/application.h"
#include "radar/online_background_removal_form.h"
#include "radar/online_gain_form.h"
#include "radar/online_wavelet_form.h"

namespace startup_forms {

// Frees the application's forms of type T.
template <typename T>
void FreeForms() {
  for (int i = Application->ComponentCount() - 1; i >= 0; --i)
    if (auto* form = dynamic_cast<T*>(Application->Components(i))) form->Free();
}

inline void FreeStartupForms() {
  FreeForms<TSettingsForm>();
  FreeForms<TOnlineTVGCForm>();
  FreeForms<TOnlineWindowedBackgroundRemovalForm>();
  FreeForms<TOnlineWaveletForm>();
}

}  // namespace startup_forms
