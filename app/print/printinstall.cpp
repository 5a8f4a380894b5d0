#include "print/printinstall.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "print/printunit.h"
#include "shell/lang.h"
#include "shell/loadedlibrary.h"
#include "shell/program.h"
#include "shell/units.h"

namespace {

// The print module's commands for the main window, made on the first printing command.
class PrintModuleCommands : public QObject {
 public:
  PrintModuleCommands(Program& program, QWidget& mainForm)
      : QObject(&mainForm), program_(program), mainForm_(mainForm) {}

  // Null, after saying why, while the module cannot be loaded.
  PrintUnit* Unit() {
    if (unit_ == nullptr) {
      LoadedLibrary module(program_.programDir + QLatin1String(kPrintModule));
      CreatePrintUnitFn create = nullptr;
      if (!module.Find(kCreatePrintUnit, create)) {
        ShowMessageText(Translate(QStringLiteral("NoLibrary")) + QLatin1Char('\n') + module.Error(),
                        Translate(QStringLiteral("Err")), MessageKind::Warning);
        return nullptr;
      }
      unit_ = create(program_, mainForm_);
    }
    return unit_;
  }

 private:
  Program& program_;
  QWidget& mainForm_;
  PrintUnit* unit_ = nullptr;  // a child of the main window, made after this one
};

}  // namespace

void InstallPrinting(Program& program, QWidget& mainForm) {
  const QPointer<PrintModuleCommands> commands(new PrintModuleCommands(program, mainForm));
  const auto run = [commands](void (PrintUnit::*command)()) {
    if (PrintUnit* unit = commands ? commands->Unit() : nullptr) (unit->*command)();
  };
  program.units.Command(Cmd::Print1, [run] { run(&PrintUnit::Print1Click); });
  program.units.Command(Cmd::PrinterSetup1, [run] { run(&PrintUnit::PrinterSetup1Click); });
  program.units.Command(Cmd::Preview1, [run] { run(&PrintUnit::Preview1Click); });
}
