// The start-up benchmark's probe, a Qt generic plugin both programs load when
// QT_QPA_GENERIC_PLUGINS names it: at the first paint of a main window it appends to the
// file FIRSTPAINT_OUT the milliseconds since the launcher's CLOCK_MONOTONIC reading
// FIRSTPAINT_START_NS and the shared libraries mapped then (the probe left out), and ends
// the process.
#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <string>

namespace {

std::string OwnPath() {
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(&OwnPath), &info) && info.dli_fname ? info.dli_fname : "";
}

int MappedLibraries() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> paths;
  const std::string own = OwnPath();
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (path.find(".so") != std::string::npos && path != own) paths.insert(path);
  }
  return static_cast<int>(paths.size());
}

void Report() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* start = std::getenv("FIRSTPAINT_START_NS");
  const char* out = std::getenv("FIRSTPAINT_OUT");
  const double ns = now.tv_sec * 1e9 + now.tv_nsec - (start ? std::strtod(start, nullptr) : 0);
  if (FILE* file = out ? std::fopen(out, "a") : nullptr) {
    std::fprintf(file, "%.3f %d\n", ns / 1e6, MappedLibraries());
    std::fclose(file);
  }
  _exit(0);
}

class FirstPaintProbe : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!fired_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window()->inherits("QMainWindow")) {
      fired_ = true;
      // After the painting in progress has been handed to the window system.
      QTimer::singleShot(0, &Report);
    }
    return false;
  }

 private:
  bool fired_ = false;
};

}  // namespace

class FirstPaintPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "firstpaint.json")

 public:
  QObject* create(const QString&, const QString&) override {
    auto* probe = new FirstPaintProbe;
    QCoreApplication::instance()->installEventFilter(probe);
    return probe;
  }
};

#include "firstpaint.moc"
