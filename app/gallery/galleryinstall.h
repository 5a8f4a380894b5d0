// The gallery unit: the image browser's "Create HTML..." dialog.
#pragma once

#include <QString>

class QWidget;
class Program;

// Provides CreateHtmlGallery: the gallery dialog of a folder, modal over the browser,
// which comes back to the top afterwards. The gallery counts the folder's images itself,
// at the moment it is built.
void InstallGallery(Program& program);

namespace op {

// The browser's "Create HTML..." button: a gallery of the browsed folder, whose image count
// the browser gives, made in a dialog modal over the browser.
struct CreateHtmlGallery {
  using Signature = void(QWidget* browser, const QString& folder, int imageCount);
};

}  // namespace op
