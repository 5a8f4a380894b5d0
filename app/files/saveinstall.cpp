#include "files/saveinstall.h"

#include "files/loadview.h"
#include "files/savecmds.h"
#include "files/saveimage.h"
#include "shell/unitops.h"
#include "shell/units.h"

void InstallSaveCommands() {
  Units().Provide<op::ImageSaveView>([]() -> SaveImageView* { return &ImageWindowSaveView(); });
  Units().Provide<op::SavePicture>(SavePicture);
  Units().Command(Cmd::Save1, SavePicture);
  Units().Command(Cmd::SaveAs1, SavePictureAs);
}
