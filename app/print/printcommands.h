// The commands of the printing unit and the printer they share, made by the print module's
// entry.
#pragma once

#include <QObject>
#include <QRect>
#include <memory>

#include "print/printfrm.h"
#include "print/printunit.h"

class Program;
class QPrinter;
class QWidget;

class PrintCommands : public QObject, public PrintUnit {
 public:
  PrintCommands(Program& program, QWidget& mainForm);
  ~PrintCommands() override;

  // The dialog for the current image on the current printer, modal.
  void Print1Click() override;
  // The printer, paper and orientation for later prints.
  void PrinterSetup1Click() override;
  // The current image full screen on black until a key or a click.
  void Preview1Click() override;

  QPrinter& Printer() { return *printer_; }
  // A dialog for the current image, for the command and for tests; null without one.
  std::unique_ptr<TPrintForm> CreatePrintForm();
  // Whether anything can print: a printer, or PDF output, which Qt always offers.
  static bool PrintingAvailable();

 private:
  Program& program_;
  QWidget& mainForm_;
  std::unique_ptr<QPrinter> printer_;
  PrintFormPosition position_;
};
