// TOpenPlus: the panel of the open dialog. While the user moves through files it shows
// the selected file's kind, size, depth, file size and date, a scaled preview, and for
// files with several images a scroll bar for the image number; it keeps the recent
// folders. The image read for the preview stays in the preload, so that opening the
// previewed file does not read it again.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>

#include "files/filedialogs.h"
#include "shell/unitops.h"

class Program;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class TBuffer;
class TCustomOpenDialog;

// The size an image of width x height is previewed at inside the 240 x 180 area:
// scaled by min(240 / width, 180 / height), rounded, each side at least 1; an empty size
// for an image without pixels.
QSize PreviewSize(int width, int height);

class TOpenPlus : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kPreviewArea{240, 180};
  // Larger images are described but not decoded for a preview.
  static constexpr int64_t kPreviewPixelLimit = int64_t{1} << 26;

  // mainWindow: the dialog's parent window while it runs; the recent folders are read.
  explicit TOpenPlus(Program& program, QWidget* mainWindow = nullptr);
  // Stores the recent folders.
  ~TOpenPlus() override;

  // Runs the dialog from choice's folder and file type; true when a file was chosen,
  // which choice then names with its image number and the file type.
  bool Execute(op::OpenDialogChoice& choice);
  // The folder of a file just opened goes to the top of the recent folders.
  void AddRecentFolder(const QString& path);

  // Event handlers.
  void LoadPreview();  // the dialog's selection changed
  void ShowPreviewClick();
  void ImgNumChange(int position);
  void RecFoldersChange(int index);
  void SetAsDefaultClick();

  QWidget* Panel1 = nullptr;
  QLabel* RecFoldersLab = nullptr;
  QComboBox* RecFolders = nullptr;
  QCheckBox* ShowPreview = nullptr;
  QLabel* ImgNumLab = nullptr;
  QScrollBar* ImgNum = nullptr;
  TBuffer* PreviewBuf = nullptr;
  QLabel* PreviewNote = nullptr;  // why there is no preview of an image
  QLabel *PicColor = nullptr, *PicSize = nullptr, *PicBPP = nullptr, *PicBPC = nullptr,
         *PicBytes = nullptr, *PicMod = nullptr;
  QPushButton* SetAsDefault = nullptr;
  TCustomOpenDialog* CustomOpenDialog1 = nullptr;

  QString PreviewFileName;  // the file last previewed
  int OpenImageNumber = 0;  // the image number chosen, 0-based

 private:
  void Preview();
  void DecodePreview();
  void HidePreview();
  void ClearLabels();
  void RefreshImageNumber();
  // A preview asked for while one is being decoded stops that one and runs after it.
  bool Postpone(bool newFile);
  static bool PreviewStep(int percent);

  Program& program_;
  static TOpenPlus* decoding_;  // the form whose preview the library is decoding
  bool cancel_ = false;
  bool againFile_ = false, againImage_ = false;
  std::chrono::steady_clock::time_point lastPump_;  // when the decode last let events in
};
