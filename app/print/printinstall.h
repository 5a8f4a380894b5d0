// The printing unit: File > Print and Printer Setup, and Window > Preview. The commands are
// in the print module, loaded on the first of them; they own the printer the user chose for
// this run.
#pragma once

class Program;
class QWidget;

void InstallPrinting(Program& program, QWidget& mainForm);
