// TCompForm: the parameter dialog of an effect. One row of controls per parameter, the
// instant-preview thumbnail the plug-in renders on every change, and the buttons that act
// on the whole effect (Preview/Stop, OK, Cancel, Preset, Browse, Help). A modeless tool
// window that stays on top; the effect tool drives it through EffectDialog.
#pragma once

#include <QColor>
#include <QDialog>
#include <QRect>
#include <array>
#include <functional>

#include "effects/compformlayout.h"
#include "effects/effecttool.h"
#include "rasterkit/buffer.h"

class EffectHost;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class TBuffer;
class TMarsCaption;

// What the dialog asks of the windows around it.
struct CompFormHooks {
  std::function<QRect()> viewOnScreen;  // the current image window's view, screen coordinates
  std::function<QRect()> screenArea;    // the available area of the screen showing that view
  std::function<void(int key, Qt::KeyboardModifiers modifiers)>
      hotKeys;  // the main window's key map
  std::function<void()> focusMainWindow;
  // The program's colour dialog, modal, titled caption: every change of the colour goes to
  // changed at once, and an abandoned edit sends back the colour it started from.
  std::function<void(const QString& caption, QColor colour,
                     const std::function<void(const QColor&)>& changed)>
      editColor;
  std::function<void(intptr_t browseItem)> openBrowser;
  QMenu* imageMenu = nullptr;  // holds the effect items and their categories
};

// The controls of one parameter row; which exist depends on the type.
struct CompFormRow {
  int type = ParNone;
  bool shown = false;
  QWidget* control =
      nullptr;  // the value control (spin, bar, box, list, swatch, x spin, image display)
  QWidget* second = nullptr;  // the bar's value label, the y spin, the image choice's spin
  QLabel* label = nullptr;
  rasterkit::Buffer picture;  // an image choice's thumbnail
  QRect pictureBox;           // where an image choice's thumbnail is centred
  int imageTag = 0;           // an image choice's image number
};

class TCompForm : public QDialog, public EffectDialog {
  Q_OBJECT

 public:
  TCompForm(EffectHost& host, EffectUi& ui, CompFormHooks hooks);
  ~TCompForm() override;

  // EffectDialog
  void Open(int effectIndex) override;
  void Show() override;
  void Close() override;
  void Enable(bool on) override { EnableEffectDialog(on); }
  void ReadValues(unsigned char* edited) override { ReadParameterValues(edited); }
  bool ShowsThumbnail() override;
  void RenderThumbnail() override;
  void SetControl(int parameter, int sub, intptr_t value) override;

  void LayoutEffectDialog();
  bool CreateParameterRow(int i, int& top, int width);
  void InstantPreview();
  void ReadParameterValues(unsigned char* edited);
  void EnableEffectDialog(bool on);
  void ShowImageChoice(int row);

  void ParameterButtonClick(int parameter);
  void ColorSwatchMouseDown(int row);
  void ImageChoiceChange(int row);
  void InstPreviewClick();
  void InstPreviewBufMouseDown(Qt::MouseButton button, QPoint at);
  void PresetBtnClick();
  void BrowseBtnClick();
  void HelpBtnClick();
  // True when the key was used here (stop request, Cancel, or handed to the hot keys);
  // focused: the control the key is for, null for the form itself.
  bool FormKeyDown(QKeyEvent& key, QWidget* focused);
  // The Browse item of the category holding the effect; 0 when the effect is a root item.
  intptr_t BrowseItem() const;

  const CompFormRow& Row(int i) const { return rows_[static_cast<size_t>(i)]; }
  int NonClientHeight() const;
  const rasterkit::Buffer& ThumbnailSource() const { return source_; }
  const rasterkit::Buffer& ThumbnailOutput() const { return output_; }

  TMarsCaption* Cap = nullptr;
  QWidget* Client = nullptr;
  QLabel* CopyrightMessage = nullptr;
  QPushButton *OkBtn = nullptr, *PreviewBtn = nullptr, *CancelBtn = nullptr, *PresetBtn = nullptr,
              *HelpBtn = nullptr, *BrowseBtn = nullptr;
  QCheckBox* InstPreview = nullptr;
  TBuffer* InstPreviewBuf = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ClearRows();
  void WatchInput(QWidget* widget);
  // Sets row i (or every row) from its value at `at` in a block; rounded: point positions
  // are rounded rather than truncated.
  void SetRowValue(int i, const unsigned char* at, bool rounded);
  void SetRowValues(const unsigned char* block, bool rounded);
  void SetControlValue(int i, intptr_t value);
  QList<QWidget*> RowWidgets(const CompFormRow& row) const;
  const ZDLDSTR& Effect() const;

  EffectHost& host_;
  EffectUi& ui_;
  CompFormHooks hooks_;
  int effectIndex_ = -1;
  bool closing_ = false;  // the form is closing: its close handler must not come back
  EffectDialogGeometry geometry_;
  std::array<CompFormRow, kMaxEffectParams> rows_;
  rasterkit::Buffer source_, output_;  // the instant-preview pictures
};
