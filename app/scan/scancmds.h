// The File menu's scanner commands: Select Source stores the device to scan with, Acquire
// scans an image into a new image window.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "scan/sanedevice.h"

class Program;
class TMainForm;

// What the commands keep between uses: the library once started, the previous scan's
// options.
struct ScanState {
  std::unique_ptr<SaneLibrary> library;
  ScanSettings previous;
};

// True when the scanner library starts (it is loaded and started on the first question).
bool TwainAvailable(ScanState& state);
// What the program asks at start, without loading the library: false only once it has
// failed to load or start.
bool TwainNotRuledOut(const ScanState& state);
// TwainAvailable for a command: the first failure is reported, naming the library when it
// cannot be loaded, and disables the scanner commands of form.
bool StartScanning(TMainForm& form, ScanState& state);

// The device chosen with Select Source (the setting "ScanSource"); empty: the first there is.
QString ScanSource();
void SetScanSource(const QString& name);

void SelectSource1Click(Program& program, TMainForm& form, ScanState& state);
void Acquire1Click(Program& program, TMainForm& form, ScanState& state);

// Puts a scanned DIB into a new image window of its size: a core header or a block that
// fails the checks is reported ("ErrScan"); a bitmap that does not decode leaves the new
// image in the background colour. The library's progress display stays off meanwhile.
void PlaceScannedImage(Program& program, TMainForm& form, std::span<const uint8_t> dib);
