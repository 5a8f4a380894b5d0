// The scanner unit: File > Select Source and Acquire through SANE, and the start's question
// whether scanning is available.
#pragma once

class Program;
class TMainForm;

void InstallScanning(Program& program, TMainForm& form);
