// The effects unit joins the main window: the effect menus, the effect tool with the
// tool switch it needs, the progress display on the image windows and the plug-in
// messages of the main window's dispatch.
#pragma once

class EffectHost;
class TMainForm;

// Installs the unit into form; the unit lives as long as form. Returns its host.
EffectHost& InstallEffects(TMainForm& form);
