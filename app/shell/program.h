// The program's state in one object: main makes it and hands it to every unit's install
// function, and a test makes a fresh one for a first start.
#pragma once

#include <memory>

#include "shell/lang.h"
#include "shell/settings.h"
#include "shell/units.h"
#include "shell/workspace.h"

class EffectHost;
class TMainForm;
class ToolSwitch;
class UndoStore;
struct WorkingDocuments;

class Program {
 public:
  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The program's own folder, ending in '/': its language files, plug-ins and help. main
  // sets it; a test points it at the build's or at a folder of its own.
  QString programDir;
  Settings settings;
  ImageWorkspace workspace;
  UnitHub units;
  // Given by the tools and effects units when they are installed; they live as long as
  // the main window.
  ToolSwitch* tools = nullptr;
  EffectHost* effects = nullptr;
  // The language of the run; Translate reads it while this is the newest program alive.
  TLang language;
  // The main window while it lives (it enters itself): the swatches and the owner of the
  // units' dialogs.
  TMainForm* mainForm = nullptr;
  // The undo unit's state, made by its install function with a deleter of its own (the
  // shell cannot see inside it). After what it refers to, so that it ends before them.
  std::unique_ptr<UndoStore, void (*)(UndoStore*)> undo{nullptr, nullptr};
  // The documents besides the open images (the visible area, the open dialog's preload,
  // the pixels under a stamp), made by the document unit on first use. Last, so that they
  // end first.
  std::unique_ptr<WorkingDocuments, void (*)(WorkingDocuments*)> working{nullptr, nullptr};

 private:
  ActiveLanguage activeLanguage_{language};
};
