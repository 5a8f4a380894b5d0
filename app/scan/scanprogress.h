// Reading a scan without freezing the window: the device is read on a worker thread while
// a progress dialog with Cancel runs on the GUI thread.
#pragma once

#include "scan/sanedevice.h"

class QWidget;

ScanOutcome ReadScanWithProgress(SaneDevice& device, QWidget* parent);
