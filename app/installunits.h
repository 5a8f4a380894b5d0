// The program's units, installed into the shell in the order the start sequence relies on.
// The only place that names the units: the program and the tests of the assembled program
// both install them through here.
#pragma once

class Program;
class TMainForm;

// Installs every unit for mainForm; call once per main window, before its start sequence.
// Checks that every required operation has a provider and every command a handler: a
// checked build (tests, debug) stops with the list of what is missing.
void InstallUnits(Program& program, TMainForm& mainForm);
