// The text tool unit and its command.
#include "text/textinstall.h"

#include <QObject>
#include <QPointer>

#include "editing/tools.h"
#include "shell/mainfrm.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "text/textfrm.h"
#include "text/texttool.h"

namespace {

// Owns the tool for the main window's life.
class TextUnit : public QObject {
 public:
  TextUnit(TMainForm& form, ToolSwitch& tools) : QObject(&form), tool(tools) {}
  P_text tool;
};

}  // namespace

void InstallTextTool(UnitHub& units, TMainForm& form, ToolSwitch& tools) {
  auto* unit = new TextUnit(form, tools);
  units.Command(Cmd::QOBTextBtn, [alive = QPointer<TextUnit>(unit), &tools] {
    if (alive) tools.SelectTool(alive->tool, true);
  });
  // The face is drawn at twice the size while anti-aliasing: the open dialog measures
  // and previews again.
  units.ProvideWhileAlive<op::AntiAliasChanged>(*unit, [unit, &tools] {
    TTextForm* dialog = unit->tool.Form();
    if (tools.CurrentTool() == &unit->tool && dialog != nullptr && !dialog->closing)
      dialog->FontChanged(nullptr);
  });
}
