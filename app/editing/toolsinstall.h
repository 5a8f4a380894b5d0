// The tools unit: the tool switch with the image windows around it, the colour picker and
// the clear command, and the operations through which the shell reaches them.
#pragma once

class Program;
class ToolSwitch;
class TMainForm;

// Installs the tools into program for as long as form lives; returns the switch other
// tools (the effect tool) are selected with.
ToolSwitch& InstallTools(Program& program, TMainForm& form);
