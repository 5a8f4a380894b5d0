// The browser unit joins the main window: File > Browse opens the image browser, and the
// effect categories' Browse items and the effect dialog's Browse button the effect browser.
#pragma once

class EffectHost;
class TMainForm;
class UnitHub;

// Installs the unit for form; it lives as long as form and withdraws its operations then.
void InstallBrowser(UnitHub& units, TMainForm& form, EffectHost& effects);
