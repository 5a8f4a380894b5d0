// The text tool unit: the text button selects the text tool, whose open dialog follows
// the anti-alias switch.
#pragma once

class TMainForm;
class ToolSwitch;
class UnitHub;

// Installs the text tool for as long as form lives.
void InstallTextTool(UnitHub& units, TMainForm& form, ToolSwitch& tools);
