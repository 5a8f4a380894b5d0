// What the program reaches in the print module: Qt's print support comes with the module,
// which is loaded on the first printing command instead of at start.
#pragma once

class Program;
class QWidget;

class PrintUnit {
 public:
  virtual ~PrintUnit() = default;
  virtual void Print1Click() = 0;
  virtual void PrinterSetup1Click() = 0;
  virtual void Preview1Click() = 0;
};

// The module beside the program and its one entry, which makes the commands for the main
// window (they belong to it and end with it) and the program's current image.
inline constexpr char kPrintModule[] = "libqobprint.so";
inline constexpr char kCreatePrintUnit[] = "CreatePrintUnit";
using CreatePrintUnitFn = PrintUnit* (*)(Program& program, QWidget& mainForm);
