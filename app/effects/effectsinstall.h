// The effects unit joins the main window: the effect menus, the effect tool (selected
// through the tools unit's switch), the progress display on the image windows and the plug-in
// messages of the main window's dispatch.
#pragma once

class Program;
class TMainForm;

// Installs the unit into the program's hub for form's Image menu, status bars and timers,
// its effect tool selected through program.tools; the unit lives as long as form and
// withdraws its operations when it goes. Its host becomes program.effects.
void InstallEffects(Program& program, TMainForm& form);
