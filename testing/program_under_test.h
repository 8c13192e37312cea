// One of the programs over a fresh cafe folder for a window test: Russian
// regional settings, the cafe (cafe_folder.h), every message, question and
// error box recorded instead of shown, and the main window made (its tables
// open). Everything goes again when the object does.
//
//   std::unique_ptr<ProgramUnderTest<TfMain>> run = std::make_unique<ProgramUnderTest<TfMain>>();
//   run->dialogs.Answer(true);
//   run->window->N2->trigger();
#pragma once

#include <memory>

#include "cafe_folder.h"
#include "recording_dialogs.h"
#include "rtl/format_settings.h"

template <class MainWindow>
class ProgramUnderTest {
 public:
  explicit ProgramUnderTest(bool demo = true) : cafe(demo), use(dialogs), window(std::make_unique<MainWindow>()) {}

  rtl::ScopedFormatSettings russian{rtl::RussianFormatSettings()};
  CafeFolder cafe;
  RecordingDialogService dialogs;
  ScopedDialogService use;
  std::unique_ptr<MainWindow> window;
};
