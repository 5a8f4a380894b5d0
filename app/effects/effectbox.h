// TEffectBox: the small box an effect with parameters opens in: its name, holder line,
// Preview (when the effect offers it), OK and Cancel. The values are the effect's current
// ones. Modal to the program but not blocking: its buttons drive the effect tool, and
// during a run they act as Stop.
#pragma once

#include <QDialog>

#include "effects/effecttool.h"

class EffectCatalog;
class QLabel;
class QPushButton;

class TEffectBox : public QDialog, public EffectDialog {
 public:
  TEffectBox(EffectCatalog& catalog, P_wq_component& tool, EffectUi& ui);

  void Open(int effectIndex) override;
  void Show() override;
  void Close() override;
  void Enable(bool on) override;
  void ReadValues(unsigned char* edited) override;

  QPushButton *PreviewBtn = nullptr, *OkBtn = nullptr, *CancelBtn = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  EffectCatalog& catalog_;
  P_wq_component& tool_;
  EffectUi& ui_;
  QLabel* copyright_ = nullptr;
  bool closing_ = false;  // the tool closes the box: its close handler must not come back
  int effectIndex_ = -1;
};
