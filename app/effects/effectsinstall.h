// The effects unit joins the main window: the effect menus, the effect tool with the
// tool switch it needs, the progress display on the image windows and the plug-in
// messages of the main window's dispatch.
#pragma once

class EffectHost;
class TMainForm;
class UnitHub;

// Installs the unit into units for form's Image menu, status bars and timers; the unit
// lives as long as form and withdraws its operations when it goes. Returns its host.
EffectHost& InstallEffects(UnitHub& units, TMainForm& form);
