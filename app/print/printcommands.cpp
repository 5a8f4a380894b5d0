/*
 * Keeps one printer and one dialog position for as long as the object lives, so a choice made in
 * the setup dialog or at one print still holds at the next. Printing and preview do nothing
 * without a non-empty active buffer, and both hold a ToolSuspension while their modal dialog runs.
 */
#include "print/printcommands.h"

#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>

#include "comps/marscap.h"
#include "document/p_udbuf.h"
#include "print/prevfrm.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/toolsuspension.h"
#include "window/imagewindow.h"

namespace {

QString PrinterTitle(const QPrinter& printer) {
  if (printer.outputFormat() == QPrinter::PdfFormat) return QStringLiteral("PDF");
  return printer.printerName();
}

}  // namespace

PrintCommands::PrintCommands(Program& program, QWidget& mainForm)
    : QObject(&mainForm),
      program_(program),
      mainForm_(mainForm),
      printer_(std::make_unique<QPrinter>()) {
  printer_->setResolution(300);
  // Without a printer the page goes to a PDF file, named when the user prints.
  if (QPrinterInfo::defaultPrinter().isNull()) printer_->setOutputFormat(QPrinter::PdfFormat);
}

// Defined here because the header only declares QPrinter, and unique_ptr needs the whole type to
// delete it.
PrintCommands::~PrintCommands() = default;

bool PrintCommands::PrintingAvailable() { return true; }

std::unique_ptr<TPrintForm> PrintCommands::CreatePrintForm() {
  UDBuffer* document = program_.workspace.ActiveBuffer;
  if (document == nullptr || document->Empty()) return nullptr;
  auto form = std::make_unique<TPrintForm>(program_, *document, *printer_, position_, &mainForm_);
  // Replaces the caption set by the form's constructor. The printer is read anew for each form, so
  // a change made in the setup dialog shows in the next title.
  form->Cap->SetApplicationName(Translate(QStringLiteral("PrintImg")) + QLatin1Char(' ') +
                                PrinterTitle(*printer_));
  return form;
}

void PrintCommands::Print1Click() {
  if (!PrintingAvailable()) {
    ShowMessageByKey(QStringLiteral("NoPrinter"), QStringLiteral("Err"), MessageKind::Warning);
    return;
  }
  std::unique_ptr<TPrintForm> form = CreatePrintForm();
  if (!form) return;
  // Declared after the form, so the suspension ends before the form is destroyed.
  ToolSuspension suspended(program_.units);
  form->exec();
}

void PrintCommands::PrinterSetup1Click() {
  // The dialog works on the shared printer itself, so there is no result to copy back after
  // exec().
  QPrintDialog dialog(printer_.get(), &mainForm_);
  dialog.setOptions(QAbstractPrintDialog::PrintToFile);
  dialog.exec();
}

void PrintCommands::Preview1Click() {
  UDBuffer* document = program_.workspace.ActiveBuffer;
  if (document == nullptr || document->Empty()) return;
  const QScreen* screen =
      mainForm_.screen() ? mainForm_.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  ToolSuspension suspended(program_.units);
  TPreviewForm form(*document, screen->geometry(), &mainForm_);
  form.exec();
}

extern "C" __attribute__((visibility("default"))) PrintUnit* CreatePrintUnit(Program& program,
                                                                             QWidget& mainForm) {
  return new PrintCommands(program, mainForm);  // the main window owns it
}
