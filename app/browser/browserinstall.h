// The browser unit joins the main window: File > Browse opens the image browser, and the
// effect categories' Browse items and the effect dialog's Browse button the effect browser.
#pragma once

class Program;
class TMainForm;

// Installs the unit for form, the effect browser on program.effects; it lives as long as
// form and withdraws its operations then.
void InstallBrowser(Program& program, TMainForm& form);
