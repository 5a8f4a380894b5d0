/*
 * Registers the save view and the save handlers with the program's unit hub.
 */
#include "files/saveinstall.h"

#include "files/loadview.h"
#include "files/savecmds.h"
#include "files/saveimage.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"

void InstallSaveCommands(Program& program) {
  UnitHub& units = program.units;
  // The closure holds the view, keeping the raw pointer it returns valid while the closure lives.
  units.Provide<op::ImageSaveView>(
      [view = MakeImageWindowSaveView(program)]() -> SaveImageView* { return view.get(); });
  units.Provide<op::SavePicture>([&program] { SavePicture(program); });
  units.Command(Cmd::Save1, [&program] { SavePicture(program); });
  units.Command(Cmd::SaveAs1, [&program] { SavePictureAs(program); });
}
