// Installs the small windows around the main window: the first-run level question, the
// about panel as splash screen, and the about panel of Help > About.
#pragma once

class Program;
class TMainForm;

void InstallStartWindows(Program& program, TMainForm& mainForm);
