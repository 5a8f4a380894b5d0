// TMainForm: the program's command centre. The bar across the top (main menu, function
// bar with zoom control and colour swatches, option bar dock, palette bar) and under it
// the workspace in which the image windows live; it dispatches the program's numbered
// messages.
#pragma once

#include <QMainWindow>
#include <QPoint>

#include <QMargins>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "shell/commands.h"
#include "window/imagewindow.h"

class PaintBufferPrefault;
class Program;
class QAction;
class QMenu;
class QSpinBox;
class QToolBar;
class QToolButton;

// Paints a colour swatch of the function bar in bgr (0x00BBGGRR).
void ShowSwatchColor(QWidget* swatch, uint32_t bgr);

class TMainForm : public QMainWindow, public ImageWindowHost {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 100;

  // The program's state lives in `program`, which outlives the window.
  explicit TMainForm(Program& program);
  ~TMainForm() override;

  // The ordered start sequence; `files` are the image files named on the command line.
  void StartUp(const QStringList& files);
  // The close query: true when the program may end (and the settings were written).
  bool ShutDownRequest();

  QWidget* WorkspaceWidget() const override { return workspace_; }
  // Gives command its handler and enables it; commands without a handler stay disabled.
  // Units bind their commands through UnitHub::Command, which comes here.
  void InstallCommand(Cmd command, std::function<void()> handler);
  // The action every view of command (menu item, button, key) triggers; never null.
  QAction* Command(Cmd command) const { return commands_[static_cast<size_t>(command)]; }
  bool HasHandler(Cmd command) const { return handled_[static_cast<size_t>(command)]; }
  QToolButton* Button(const QString& name) const;
  // An option bar of a tool goes into the dock under the function bar.
  void AddOptionBar(QToolBar* bar);

  intptr_t Dispatch(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  void ActivateImageWindow(int index) override;
  void ImageWindowChosen(int index) override;
  QToolBar* MainToolbar(bool palette) const override { return palette ? Palettebar : Toolbar; }
  void TakeBackToolbar(QToolBar* bar, Qt::ToolBarArea area) override;
  QSpinBox* ZoomControl() const override { return Zoom; }
  void ShowZoomLabel(const QString& text) override;
  void PostProgramMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  void ActivateIconFunc();
  void FitToToolbars();
  void ApplyLanguage();

  void Exit1Click();
  void WindowMenuClick();
  void PrevImage1Click();
  void NextImage1Click();
  void Cascade1Click();
  void FitToImage1Click();
  void PaletteVisibClick();
  void StdFuncVisibClick();
  void HomepageClick();

  int32_t NewImageWidth = 384, NewImageHeight = 288;
  int32_t NewFormLeft = -1, NewFormTop = 0;  // where the New Picture dialog was closed
  bool Closing = false;
  int BrowseMode = 0;
  int BrowseCategory = 0;
  int Tag = 0;  // width the main menu needs: the least width FitToToolbars keeps

  QMenu *File1 = nullptr, *Edit1 = nullptr, *Image1 = nullptr, *Color1 = nullptr,
        *Desktop1 = nullptr, *Options1 = nullptr, *Window1 = nullptr, *Help1 = nullptr;
  QMenu* DummyPopup = nullptr;  // the undo button's drop-down
  QToolBar *Funcbar = nullptr, *Palettebar = nullptr, *Toolbar = nullptr;
  QToolButton *UndoBtn = nullptr, *RedoBtn = nullptr, *ContentsBtn = nullptr;
  QSpinBox* Zoom = nullptr;
  QWidget *DrawColSwatch = nullptr, *BackColSwatch = nullptr;

  QTimer ActivityTimer, DragTimer, ImageChangeTimer;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMainMenu();
  void BuildFuncbar();
  void BuildBars();
  // The palette bar becomes a floating tool window again.
  void FloatPaletteBar();
  void LoadSettings();
  void SaveSettings();
  int MenuWidth() const;
  ImageWindow* CreateBlankImage();
  void DiscardBlankImages();
  void ApplicationStateChanged(Qt::ApplicationState state);
  void ApplyEffectMenuLanguage();
  // The frame, title bar included, covers the work area of the screen under its caption.
  void FitFrameToWorkArea();
  // Fits the frame again when the window manager's border has changed since the last fit.
  void RefitFrameToBorder();
  QMargins FrameBorder() const;  // the window manager's frame around the client

  Program& program_;
  std::array<QAction*, kCommandCount> commands_{};
  std::array<bool, kCommandCount> handled_{};
  QWidget* workspace_ = nullptr;
  bool closing_ = false;                   // the close was accepted: nothing shows again
  std::optional<QPoint> paletteFloatsAt_;  // screen position the palette bar last floated at
  QList<QAction*> windowItems_;
  // From the start until the window manager has framed the window, the frame is fitted
  // again whenever its border changes.
  bool fitFrameToWorkArea_ = false;
  QMargins frameMargins_;
  std::unique_ptr<PaintBufferPrefault> bufferPrefault_;  // from the start to the first expose
};
