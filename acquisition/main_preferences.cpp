// The main window's General Preferences command: the dialog shown modally with
// the active window's channels, and their visibility carried back afterwards.

#include "acquisition/main_form.h"

#include "acquisition/general_pref_form.h"
#include "profiledata/channel_store.h"
#include "platform/ui/chart.h"
#include "radargram/view2d_form.h"

void DUvova3DuruZuza::GeneralPreferencesActionExecute() {
  if (RecordingRefusesFileCommands() || !FileActionsEnabled) return;
  const int remembered = NewViewChannalCount();
  TView2DForm* window = ActiveRadargramWindow();
  if (window) {
    SetNewViewChannalCount(window->ChannelViewCount());
    window->CopyChannalVisibleToGlobal();
  }
  ShowGeneralPreferences(this);
  // The window may have gone while the dialog was shown.
  window = ActiveRadargramWindow();
  const T2Dview* first = window ? window->GetView2DByIndx(0) : nullptr;
  if (window && first && !first->WasOpen) {
    window->CopyGlobalChannalVisibleToLocal();
    int active = window->ActiveChannel();
    if (!window->ChannelShown(active)) {
      active = 0;
      for (int i = 0; i < kChannelSlots; ++i)
        if (window->ChannelShown(i)) {
          active = i;
          break;
        }
    }
    if (TChart* chart = window->GetChartByIndx(active)) window->SetActiveView(chart);
    window->ReCreateViewInterface();
  }
  SetNewViewChannalCount(remembered);
}
