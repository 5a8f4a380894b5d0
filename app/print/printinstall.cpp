#include "print/printinstall.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "print/printunit.h"
#include "shell/lang.h"
#include "shell/loadedlibrary.h"
#include "shell/programdir.h"
#include "shell/units.h"

namespace {

// The print module's commands for the main window, made on the first printing command.
class PrintModuleCommands : public QObject {
 public:
  explicit PrintModuleCommands(QWidget& mainForm) : QObject(&mainForm), mainForm_(mainForm) {}

  // Null, after saying why, while the module cannot be loaded.
  PrintUnit* Unit() {
    if (unit_ == nullptr) {
      LoadedLibrary module(ProgramDir + QLatin1String(kPrintModule));
      CreatePrintUnitFn create = nullptr;
      if (!module.Find(kCreatePrintUnit, create)) {
        ShowMessageText(Translate(QStringLiteral("NoLibrary")) + QLatin1Char('\n') + module.Error(),
                        Translate(QStringLiteral("Err")), MessageKind::Warning);
        return nullptr;
      }
      unit_ = create(mainForm_);
    }
    return unit_;
  }

 private:
  QWidget& mainForm_;
  PrintUnit* unit_ = nullptr;  // a child of the main window, made after this one
};

}  // namespace

void InstallPrinting(QWidget& mainForm) {
  const QPointer<PrintModuleCommands> commands(new PrintModuleCommands(mainForm));
  const auto run = [commands](void (PrintUnit::*command)()) {
    if (PrintUnit* unit = commands ? commands->Unit() : nullptr) (unit->*command)();
  };
  Units().Command(Cmd::Print1, [run] { run(&PrintUnit::Print1Click); });
  Units().Command(Cmd::PrinterSetup1, [run] { run(&PrintUnit::PrinterSetup1Click); });
  Units().Command(Cmd::Preview1, [run] { run(&PrintUnit::Preview1Click); });
}
