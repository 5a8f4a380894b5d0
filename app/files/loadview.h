// The image windows' side of the loading and saving roads: new windows, showing a loaded
// document, its caption and the swatches, and the status note of a stopped save.
#pragma once

#include <QString>
#include <memory>

class LoadImageView;
class Program;
class SaveImageView;

namespace op {
// The recent-files list takes an entry at its top; not provided: no list.
struct AddRecentFile {
  using Signature = void(const QString& entry);
};
}  // namespace op

// The view the program installs into the loading road: the windows of program.
std::shared_ptr<LoadImageView> MakeImageWindowLoadView(Program& program);
// The view the program installs into the saving road: the windows of program.
std::shared_ptr<SaveImageView> MakeImageWindowSaveView(Program& program);
