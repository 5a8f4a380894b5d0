// The text tool unit and its command.
#include "text/textinstall.h"

#include <QObject>
#include <QPointer>

#include "editing/tools.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "text/textfrm.h"
#include "text/texttool.h"
#include "window/mainfrm.h"

namespace {

// Owns the tool for the main window's life.
class TextUnit : public QObject {
 public:
  TextUnit(Program& program, TMainForm& form) : QObject(&form), tool(program, *program.tools) {}
  P_text tool;
};

}  // namespace

void InstallTextTool(Program& program, TMainForm& form) {
  auto* unit = new TextUnit(program, form);
  ToolSwitch& tools = *program.tools;
  program.units.Command(Cmd::QOBTextBtn, [alive = QPointer<TextUnit>(unit), &tools] {
    if (alive) tools.SelectTool(alive->tool, true);
  });
  // The face is drawn at twice the size while anti-aliasing: the open dialog measures
  // and previews again.
  program.units.ProvideWhileAlive<op::AntiAliasChanged>(*unit, [unit, &tools] {
    TTextForm* dialog = unit->tool.Form();
    if (tools.CurrentTool() == &unit->tool && dialog != nullptr && !dialog->closing)
      dialog->FontChanged(nullptr);
  });
}
