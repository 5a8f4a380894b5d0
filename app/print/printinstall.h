// The printing unit: File > Print and Printer Setup, and Window > Preview. It owns the
// printer the user chose for this run.
#pragma once

class QWidget;

void InstallPrinting(QWidget& mainForm);
