#pragma once
// A headless Qt application and the toolkit's application object, for the
// libFuzzer targets whose readers reach widgets or images.
//
// Offscreen: Qt's offscreen platform, unless QT_QPA_PLATFORM names another.
// Minimal: always Qt's minimal platform, which has no font library. A target
// that shows a file's texts in a window takes it: on the offscreen platform
// the font library keeps the fallback fonts an input's characters ask for, and
// leak detection reports them against that input.

#include "platform/ui/application.h"

#include <QApplication>
#include <QLoggingCategory>

#include <cstdlib>

enum class THeadlessPlatform { Offscreen, Minimal };

inline void StartHeadlessApplication(int* argc, char*** argv,
                                     THeadlessPlatform platform = THeadlessPlatform::Offscreen) {
  if (platform == THeadlessPlatform::Minimal) {
    setenv("QT_QPA_PLATFORM", "minimal", 1);
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  static QApplication qtApplication(*argc, *argv);
  new TApplication();
  // Qt's picture readers complain of every damaged picture: nearly every input.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
}
