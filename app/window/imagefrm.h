// TImageForm: the frame in the workspace that shows one image document: caption bar,
// tool-bar docks, the scroll box with the image view, and the status bar with the progress
// display; and the creation, closing, sizing and upkeep of these windows.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "document/p_udbuf.h"
#include "window/imagefrmcaption.h"
#include "window/imagewindow.h"
#include "window/snapping.h"

class Program;
class QLabel;
class QRect;
class QToolBar;
class QToolButton;
class TBuffer;
class TDSProgress;
class TEventScrollBox;
class TMainForm;

class TImageForm : public ImageWindow, public SnapWindow, public CaptionedFrame {
  Q_OBJECT

 public:
  // A window of program's workspace, living in the widget workspace.
  TImageForm(Program& program, QWidget* workspace);
  ~TImageForm() override;

  UDBuffer& Document() override { return document_; }
  void UpdateCaption() override { UpdateCaption(0); }
  // Mode 1: the bare file name; 2: the title and the zoom; 0: 1 when minimised, else 2.
  void UpdateCaption(int mode);
  void FitWindowToImage() override;
  void UpdateCaptionColors() override;
  void ClearStatusPanel() override { SetPanelText(0, QString()); }
  bool IsMaximized() const override { return state_ == State::Maximized; }
  bool IsMinimized() const override { return state_ == State::Minimized; }
  void Maximize() override;
  void Restore() override;
  void Minimize() override;
  void BringFrameToFront() override;
  void CloseFrame() override { close(); }
  void MarchOutline() override;

  // 0 when the window may close; 1 when the user cancelled.
  int ConfirmSaveChanges();
  void SetPanelText(int panel, const QString& text);
  QString PanelText(int panel) const;
  QString CaptionText() const { return caption_; }
  bool CaptionActive() const override { return captionActive_; }
  // The caption shows the current image window, not which frame has the focus.
  void SetCaptionActive(bool active);
  // Centres the view in the scroll box where it is smaller, otherwise lets it scroll.
  void MaxSizeResize();
  void MaxSizeScroll();
  // Gathers the tool bars docked in other windows (and with dockMain the main window's
  // floating tool bar and palette bar) into this window's docks.
  void DockToolbars(bool dockMain);
  void FormActivate();
  // Experts get the anti-aliasing switch at the status bar's left edge; what follows it
  // moves left by the room the hidden buttons leave.
  void LayoutStatusBarForLevel();
  // After a change of the level: the switch shows for experts or hides, and what follows
  // it moves by its width; nothing moves when the switch already agrees.
  void ApplyLevel(bool expert);
  // Room the frame takes around the scroll box's client.
  QSize FrameExtent() const;

  int WindowIndex = 0;      // position in ImgForms
  double ZoomFactor = 1.0;  // zoom factor last applied
  QRect Bounds() const override { return geometry(); }
  void SetBounds(const QRect& bounds) override { setGeometry(bounds); }
  bool Iconic() const override { return IsMinimized(); }

  QWidget *LeftDock = nullptr, *RightDock = nullptr, *StatusBar = nullptr;
  QToolButton *CancelProgressBtn = nullptr, *AntiAliasBtn = nullptr, *InstBrushBtn = nullptr;
  TDSProgress* ProgressBar = nullptr;
  TEventScrollBox* MaxSize = nullptr;
  TBuffer* ShowBuf = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class State { Normal, Minimized, Maximized };
  enum class Drag { None, Move, Resize };

  void LayoutFrame();
  // The edges (SizingEdges) a press at `at` drags: the border, both ways near a corner.
  int SizingEdgesAt(QPoint at) const;
  void ShowSizingCursor(int edges);
  void FormDestroy();
  void FloatDockedToolbars();
  void DockInto(QWidget* dock, QToolBar* bar);
  int DockWidth(const QWidget* dock) const;
  QRect CaptionRect() const;

  Program& program_;
  UDBuffer document_;
  State state_ = State::Normal;
  QRect normalGeometry_;
  QString caption_ = QStringLiteral(" ");
  bool captionActive_ = false;
  ImageFrameCaption* Cap = nullptr;  // draws the caption bar and handles its buttons
  QLabel* panels_[4] = {};
  int panelWidths_[3] = {44, 72, 110};  // the fourth panel takes the rest
  Drag drag_ = Drag::None;
  QRect dragFrom_;    // the frame when the press came
  QPoint dragPress_;  // where, in the workspace
  int sizingEdges_ = 0;
};

// Toggles the AntiAlias setting and every window's switch for it.
void AntiAliasBtnClick(Program& program);
// Gives every window the caption colours of the current or of another window.
void UpdateCaptionColors(const ImageWorkspace& workspace);
// Rebuilds the program's VisibleArea on the current window's document.
void UpdateVisibleArea(Program& program);
// Sizes a window to its image at a zoom the zoom model chooses, then applies that zoom.
void FitWindowToImage(Program& program, TImageForm& form);
// The current image window, or null.
TImageForm* CurrentImageForm(const ImageWorkspace& workspace);
// Applies the zoom control's position to the current image window.
void ApplyZoom(Program& program);
// The zoom control has moved from oldPosition by the user's hand: Shift takes a second
// step, then the undo list closes, the selection outline is rescaled and the zoom applied.
void ZoomClick(Program& program, int oldPosition, bool shift);
// The image windows in creation order, as the snapping geometry sees them.
std::vector<SnapWindow*> SnapWindows(const ImageWorkspace& workspace);
// Installs the image windows of program into its main window (imagefrminstall.cpp).
void InstallImageWindows(Program& program, TMainForm& mainForm);
