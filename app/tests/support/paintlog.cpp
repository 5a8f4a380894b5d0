// A probe for the tests, a Qt generic plugin loaded into the program when
// QT_QPA_GENERIC_PLUGINS names it: at each paint of a main window it appends the window's
// width and height, one paint a line, to the file PAINTLOG_OUT.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QWidget>

namespace {

class PaintLog : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->inherits("QMainWindow")) {
      const auto* window = static_cast<QWidget*>(watched);
      QFile log(qEnvironmentVariable("PAINTLOG_OUT"));
      if (log.open(QIODevice::Append))
        log.write(QByteArray::number(window->width()) + ' ' +
                  QByteArray::number(window->height()) + '\n');
    }
    return false;
  }
};

}  // namespace

class PaintLogPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "paintlog.json")

 public:
  QObject* create(const QString&, const QString&) override {
    auto* log = new PaintLog;
    QCoreApplication::instance()->installEventFilter(log);
    return log;
  }
};

#include "paintlog.moc"
