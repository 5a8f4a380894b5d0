// The scanner unit: File > Select Source and Acquire through SANE, and the start's question
// whether scanning is available.
#pragma once

class TMainForm;
class UnitHub;

void InstallScanning(UnitHub& units, TMainForm& form);
