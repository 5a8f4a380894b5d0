// The text tool unit: the text button selects the text tool, whose open dialog follows
// the anti-alias switch.
#pragma once

class Program;
class TMainForm;

// Installs the text tool, selected through program.tools, for as long as form lives.
void InstallTextTool(Program& program, TMainForm& form);
