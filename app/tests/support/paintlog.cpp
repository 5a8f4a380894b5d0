// A probe for the tests, a Qt generic plugin loaded into the program when
// QT_QPA_GENERIC_PLUGINS names it: it appends to the file PAINTLOG_OUT a line for each paint
// of a window's own widget, "<object name> <1 when its window was exposed, else 0> <width>
// <height>", and a line "<object name> hidden" when a window is hidden.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QWidget>
#include <QWindow>

namespace {

void Log(const QByteArray& line) {
  QFile log(qEnvironmentVariable("PAINTLOG_OUT"));
  if (log.open(QIODevice::Append)) log.write(line + '\n');
}

class PaintLog : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) return false;
    const auto* window = static_cast<QWidget*>(watched);
    const QByteArray name = window->objectName().toUtf8();
    if (event->type() == QEvent::Paint) {
      const bool exposed = window->windowHandle() && window->windowHandle()->isExposed();
      Log(name + ' ' + QByteArray::number(exposed) + ' ' + QByteArray::number(window->width()) +
          ' ' + QByteArray::number(window->height()));
    } else if (event->type() == QEvent::Hide) {
      Log(name + " hidden");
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
