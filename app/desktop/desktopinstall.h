// Plugs the desktop integration into the shell: the file-type associations the preferences
// edit, and the Desktop menu's wallpaper items.
#pragma once

#include <QString>

class Program;
class TMainForm;

void InstallDesktop(Program& program, TMainForm& form);

namespace op {

// The desktop's file-type associations, by extension with its dot (".jpg"): whether it
// opens with this program; point it at this program, keeping its previous owner; give it
// back to that owner.
struct IsAssociated {
  using Signature = bool(const QString& ext);
};
struct AssociateExtension {
  using Signature = void(const QString& ext);
};
struct RestoreAssociation {
  using Signature = void(const QString& ext);
};

}  // namespace op
