#include "scan/scanprogress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <thread>

#include "shell/lang.h"

ScanOutcome ReadScanWithProgress(SaneDevice& device, QWidget* parent) {
  QProgressDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ScanProgress"));
  dialog.setWindowTitle(Translate(QStringLiteral("Scanning")));
  dialog.setLabelText(Translate(QStringLiteral("Scanning")));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setMinimumDuration(0);
  dialog.setAutoReset(false);
  dialog.setAutoClose(false);
  dialog.setRange(0, 100);
  dialog.setValue(0);
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&device] { device.Cancel(); });

  QEventLoop loop;
  ScanOutcome outcome;
  // Progress and the end travel to the GUI thread as queued calls; a call still queued
  // when the dialog is gone is dropped with it.
  std::thread worker([&] {
    int shown = -2;
    outcome = device.Read([&](int percent) {
      if (percent == shown) return;
      shown = percent;
      QMetaObject::invokeMethod(
          &dialog,
          [&dialog, percent] {
            if (percent < 0)
              dialog.setRange(0, 0);  // an open height: a busy bar
            else
              dialog.setValue(percent);
          },
          Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(
        &dialog, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  dialog.show();
  loop.exec();
  worker.join();
  return outcome;
}
