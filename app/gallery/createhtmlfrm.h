// TCreateHTMLForm: the dialog that publishes the browsed folder as an HTML gallery. It
// collects the gallery's settings (kept between runs unless cancelled), shows the two
// navigation images, builds the gallery and previews its first page in the desktop's
// browser.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

#include "document/p_udbuf.h"
#include "gallery/gallerybuild.h"
#include "gallery/gallerysettings.h"

class Program;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TBuffer;
class TDSProgress;
class TMarsCaption;

class TCreateHTMLForm : public QDialog, private GalleryHost {
  Q_OBJECT

 public:
  // folder: the folder the image browser shows.
  TCreateHTMLForm(Program& program, const QString& folder, QWidget* owner = nullptr);
  ~TCreateHTMLForm() override;

  void LimitRowsToCBClick();
  void MarkThumbnailsStale() { ThumbnailsStale = true; }
  void PrevReplaceBtnClick();
  void NextReplaceBtnClick();
  void DestinationFolderEditButtonClick();
  void OkBtnClick();
  void PreviewBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();
  // What a Replace button does with the file the user chose: false after telling the
  // user that it is no image, the stored navigation image left as it was.
  bool ReplaceNavigationImage(bool next, const QString& fileName);

  // The settings as the controls show them, for the folder this dialog was opened on.
  GallerySettings Settings() const;
  QString PrevImagePath() const { return prevImagePath_; }
  QString NextImagePath() const { return nextImagePath_; }
  // The one build of both Ok and Preview; false when no complete gallery was made.
  bool BuildGallery();

  // Opens the previewed page outside the program; false when no browser took it.
  std::function<bool(const QUrl&)> OpenUrl;

  bool ThumbnailsStale = true;
  TMarsCaption* Cap = nullptr;
  QWidget* Client = nullptr;
  QSpinBox *PageWidthUD = nullptr, *ThumbnailWidthUD = nullptr, *ThumbnailHeightUD = nullptr,
           *HorizontalGapUD = nullptr, *VerticalGapUD = nullptr, *LimitRowsToUD = nullptr;
  QCheckBox *ShowImageNameCB = nullptr, *LinkToOriginalImageCB = nullptr, *FullFitCB = nullptr,
            *LimitRowsToCB = nullptr, *PreviousCB = nullptr, *NextCB = nullptr;
  QComboBox *AlignmentCombo = nullptr, *ExtCombo = nullptr;
  QPushButton *PrevReplaceBtn = nullptr, *NextReplaceBtn = nullptr;
  TBuffer *PrevImage = nullptr, *NextImage = nullptr;
  QLineEdit *BaseNameEdit = nullptr, *DestinationFolderEdit = nullptr,
            *ImageSubfolderEdit = nullptr;
  QPushButton *OkBtn = nullptr, *PreviewBtn = nullptr, *HelpBtn = nullptr, *CancelBtn = nullptr;
  TDSProgress* ProgressBar = nullptr;

 protected:
  void reject() override;
  void done(int result) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
  QWidget* AddExpert(QWidget* control);
  void WatchChanges();
  void RestoreSettings();
  void StoreSettings() const;
  // Loads a navigation image into its preview and centres the preview in its place.
  void ShowNavigationImage(bool next);
  // The image file the user picks in the open dialog, starting beside current; empty when
  // cancelled.
  QString ChooseImageFile(const QString& current);
  void SetClientHeight(int height);

  void SetProgressMax(int max) override;
  void SetProgress(int position) override;
  void Report(const QString& messageKey) override;
  void ReportUnreadableNames(const QStringList& names) override;
  bool AskReplace(const QString& fileName) override;

  Program& program_;
  const QString folder_;
  QString prevImagePath_, nextImagePath_;
  QString lastPage_;  // the first page of the last complete build
  UDBuffer prevNavImage_, nextNavImage_;
  QList<QWidget*> expert_;
  bool store_ = true;
};
