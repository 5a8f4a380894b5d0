// Installs the small windows around the main window: the first-run level question, the
// about panel as splash screen, and the about panel of Help > About.
#pragma once

class TMainForm;

void InstallStartWindows(TMainForm& mainForm);
