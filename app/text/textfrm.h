// TTextForm: the text tool's modeless dialog ("Write Text"): the text, font, style,
// shadow, stretch, position, paragraph and handle controls, the live preview the text
// block draws into the image, and OK, which writes the text for good as one undo step.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "text/textface.h"
#include "text/textlayout.h"

class HandleImage;
class ImageWindow;
class P_icon;
class Program;
class ToolSwitch;
struct TextToolValues;
class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TMarsCaption;
class UDBuffer;

class TTextForm : public QDialog {
 public:
  // The dialog of tool, which keeps its values in values.
  TTextForm(Program& program, P_icon& tool, TextToolValues& values, ToolSwitch& tools,
            QWidget* owner);
  ~TTextForm() override;

  // Loads the controls from the tool and places the dialog (centred in the work area the
  // first time); the first opening chooses the default face and puts the anchor at the
  // image's centre.
  void FormShow();
  // A control changed: the face follows the font controls, the spacing becomes the line
  // height (unless the spacing itself changed) and the preview is drawn anew.
  void FontChanged(const QObject* sender);
  void AlBtnsClick(int tag);
  void HandleImgMouseDown(int x, int y);
  // Left button: the colour dialog; others: the shadow colour menu at globalAt.
  void ShadowColMouseDown(bool leftButton, QPoint globalAt);
  void ColSelDlg1Click();
  void GetDrawCol1Click();
  void GetBgndCol1Click();
  void PickaColor1Click();
  void OkBtnClick();
  void HelpBtnClick();

  // The preview: drawn at the position fields into the current image, over pixels kept
  // to be put back; taken away from the image it was drawn into.
  void ShowTextPreview();
  void HideTextPreview();
  // Moves the dialog beside the text block on the screen, inside the work area, so that
  // it leaves the preview in sight.
  void PlaceBesideText();
  // The anchor in image pixels, as the position fields show it (under `updating`).
  void SetPosition(int32_t x, int32_t y);

  // The current measures and style of the controls.
  TextStyle Style() const;
  TextFace& Face() { return *face_; }
  uint32_t ShadowColor() const { return shadowColor_; }
  void SetShadowColor(uint32_t rgb);

  bool closing = false;  // set once the dialog and the tool are on their way out
  int32_t TextBlockWidth = 0, TextBlockHeight = 0, TextAnchorX = 0, TextAnchorY = 0;

  TMarsCaption* Cap = nullptr;
  QPlainTextEdit* TextBox = nullptr;
  QComboBox* FontType = nullptr;
  QSpinBox *FontSize = nullptr, *ShDepth = nullptr, *TextXPos = nullptr, *TextYPos = nullptr,
           *Spacing = nullptr;
  QToolButton *BoldBtn = nullptr, *ItalicBtn = nullptr, *UnderlineBtn = nullptr,
              *OutlineBtn = nullptr, *ShadowBtn = nullptr, *ShColor = nullptr;
  QToolButton *LeftAlBtn = nullptr, *CenterAlBtn = nullptr, *RightAlBtn = nullptr,
              *JustifiedBtn = nullptr;
  QDoubleSpinBox *SizeX = nullptr, *SizeY = nullptr;
  QGroupBox *FontGroup = nullptr, *ShadowGroup = nullptr, *SizeGroup = nullptr,
            *PositionGroup = nullptr, *ParagraphGroup = nullptr, *HandleGroup = nullptr;
  HandleImage* HandleImg = nullptr;
  QMenu* ShColPopup = nullptr;
  QPushButton *OkBtn = nullptr, *HelpBtn = nullptr, *CancelBtn = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void FormClose();
  void StoreControls();
  // Tells once per change of the controls what could not be drawn.
  void ReportTrouble(bool fontTooBig, bool tooWide);
  // Puts the pixels under the preview back; the image they went into, or null.
  UDBuffer* TakeBackPreview();

  Program& program_;
  P_icon& tool_;
  TextToolValues& values_;
  ToolSwitch& tools_;
  std::unique_ptr<TextFace> face_;
  uint32_t shadowColor_ = 0x808080;
  QButtonGroup* alignButtons_ = nullptr;
  // The window whose image holds the preview; the preview is put back only there.
  QPointer<ImageWindow> previewWindow_;
  bool previewShown_ = false;
  bool troubleShown_ = false;
};
