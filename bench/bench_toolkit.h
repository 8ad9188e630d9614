#pragma once
// The one toolkit session and application object of the benchmark program,
// made on first use (offscreen). Every benchmark that needs windows takes it
// from here: a process holds one. Neither is ever freed (the program ends with
// them); the windows of a benchmark go when it ends (FreeBenchForm).

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/message_boxes.h"

#include <cstdlib>

// The application's main form for the scope's life (the frame new MDI windows
// open in), and the one before it put back after. A benchmark that makes a
// program's main window gives it the role so, whichever frame is still there
// (a benchmark may keep its frames while it runs). A form that took the role
// by being the first one made had no one before it: none is put back then, as
// it may be freed before the scope ends.
class TMainFormScope {
public:
  explicit TMainFormScope(TForm* form)
      : saved_(Application->MainForm() == form ? nullptr : Application->MainForm()) {
    Application->SetMainForm(form);
  }
  ~TMainFormScope() { Application->SetMainForm(saved_); }
  TMainFormScope(const TMainFormScope&) = delete;
  TMainFormScope& operator=(const TMainFormScope&) = delete;

private:
  TForm* saved_;
};

// Frees a form a benchmark's fixture made, with every window it owns, and runs
// what their going queued: the next benchmark finds none of them, as a run of
// it alone does. Nothing when form is null; form is null after.
template <typename T>
void FreeBenchForm(T*& form) {
  if (!form) return;
  form->Free();
  form = nullptr;
  Application->ProcessMessages();
}

inline void BenchToolkit() {
  struct TSession {
    int argc = 1;
    char arg0[8] = "bench";
    char* argv[2] = {arg0, nullptr};
    TSession() {
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
      new TToolkitSession(argc, argv);
      new TApplication();
      // Nobody answers a message box in a benchmark run: one that a product
      // path raises (a refusal, an error) writes its text to the standard
      // error and returns as if cancelled, instead of holding the whole
      // program on a modal loop no one ends.
      new TUnattendedMessages();
    }
  };
  static TSession* session = new TSession();
  (void)session;
}
