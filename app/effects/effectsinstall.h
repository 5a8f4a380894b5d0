// The effects unit joins the main window: the effect menus, the effect tool (selected
// through the tools unit's switch), the progress display on the image windows and the plug-in
// messages of the main window's dispatch.
#pragma once

class EffectHost;
class TMainForm;
class ToolSwitch;
class UnitHub;

// Installs the unit into units for form's Image menu, status bars and timers; the unit
// lives as long as form and withdraws its operations when it goes. Returns its host.
EffectHost& InstallEffects(UnitHub& units, TMainForm& form, ToolSwitch& tools);
