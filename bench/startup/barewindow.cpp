// The start-up benchmark's yardstick: an empty Qt main window, built with the program's flags.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(800, 600);
  window.show();
  return QApplication::exec();
}
