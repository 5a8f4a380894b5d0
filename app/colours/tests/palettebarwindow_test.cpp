// The palette bar in the running main window (offscreen): a click on a cell sets the
// drawing or background colour with its tag, a modified click stores a colour into a
// cell, the status readout with and without an image window, the swatches open the
// colour dialog, and the bar floating and docking where the image windows are fitted.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "colours/colorsel.h"
#include "colours/colourops.h"
#include "colours/coloursinstall.h"
#include "colours/defaultpalette.h"
#include "colours/hsv.h"
#include "colours/palettegeometry.h"
#include "colours/swatches.h"
#include "comps/marscap.h"
#include "comps/tbuffer.h"
#include "document/p_udbuf.h"
#include "editing/tools.h"
#include "editing/toolsinstall.h"
#include "files/loadimage.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"
#include "support/qt_app.h"
#include "window/imagefrm.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

class PaletteWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    program_.workspace.UntitledCounter = 1;
    program_.settings.FixZoom = false;
    program_.settings.AlwaysDock = false;
    program_.settings.ColorInHex = false;
    program_.settings.PaletteCount = 16;
    program_.settings.DrawCol = 0xFFFFFF;
    program_.settings.BgndCol = 0;
    form_ = std::make_unique<TMainForm>(program_);
    form_->resize(1000, 700);
    form_->show();
    program_.workspace.WorkArea = form_->WorkspaceWidget()->rect();
    InstallImageWindows(program_, *form_);
    tools_ = &InstallTools(program_, *form_);
    InstallColours(program_, *form_);
    program_.units.Call<op::SetPaletteSize>(16, true);
    form_->Palettebar->show();
    holder_ = form_->Palettebar->findChild<TBuffer*>(QStringLiteral("PaletteHolder"));
    ASSERT_NE(holder_, nullptr);
  }
  void TearDown() override {
    qDeleteAll(QList<ImageWindow*>(program_.workspace.ImgForms));
    form_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The middle of cell index in holder pixels.
  QPoint CellCentre(int index) const {
    const PaletteCell cell =
        PaletteCellRect(PaletteGeometryFor(program_.settings.PaletteCount), index);
    return {cell.left + cell.right + 1, cell.top + cell.bottom + 1};
  }
  void Press(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent press(QEvent::MouseButtonPress, at, holder_->mapToGlobal(at), button, button,
                      modifiers);
    QCoreApplication::sendEvent(holder_, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, holder_->mapToGlobal(at), button,
                        Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(holder_, &release);
  }
  void Move(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, holder_->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(holder_, &move);
  }
  TImageForm* NewWindow(int width, int height) {
    auto* window = qobject_cast<TImageForm*>(
        NewImageWindow(program_.workspace, program_.units, width, height, QString()));
    if (window) window->show();
    return window;
  }

  QTemporaryDir config_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
  ToolSwitch* tools_ = nullptr;
  TBuffer* holder_ = nullptr;
};

TEST_F(PaletteWindowTest, ClickingACellSetsTheColourAndItsTag) {
  TImageForm* window = NewWindow(40, 30);
  ASSERT_NE(window, nullptr);
  program_.units.Call<op::SelectDefaultTool>();
  Press(CellCentre(6), Qt::LeftButton);  // 0xFF0000 in the default palette
  EXPECT_EQ(SwapColorBytes(program_.settings.DrawCol), 0xFF0000u);
  EXPECT_EQ(form_->DrawColSwatch->property("Tag").toUInt(), 0u << 16 | 255u << 8 | 255u);
  EXPECT_EQ(program_.settings.BgndCol, 0u);
  // The current tool shows the new colour: its name is back in the status bar.
  EXPECT_EQ(window->PanelText(3), Translate(QStringLiteral("GetColor")));

  Press(CellCentre(2), Qt::RightButton);  // 0x0000FF
  EXPECT_EQ(SwapColorBytes(program_.settings.BgndCol), 0x0000FFu);
  EXPECT_EQ(CurrentColorTag(program_, true), 240u << 16 | 255u << 8 | 255u);
  EXPECT_EQ(SwapColorBytes(program_.settings.DrawCol), 0xFF0000u);

  Press(CellCentre(4), Qt::MiddleButton);
  EXPECT_EQ(SwapColorBytes(program_.settings.DrawCol), 0xFF0000u);
  EXPECT_EQ(SwapColorBytes(program_.settings.BgndCol), 0x0000FFu);
}

TEST_F(PaletteWindowTest, AModifiedClickStoresTheSwatchColourIntoTheCell) {
  Press(CellCentre(9), Qt::RightButton, Qt::ControlModifier);  // the background colour, black
  Press(CellCentre(10), Qt::LeftButton, Qt::ShiftModifier);    // the drawing colour, white
  const std::vector<int32_t> colours = program_.units.Call<op::PaletteColors>();
  ASSERT_EQ(colours.size(), 16u);
  EXPECT_EQ(colours[9], 0x000000);
  EXPECT_EQ(colours[10], 0xFFFFFF);
  EXPECT_EQ(colours[11], DefaultPalette()[11]);
  EXPECT_EQ(holder_->GetBuffer()->At(CellCentre(10).x() / 2, CellCentre(10).y() / 2), 0xFFFFFFu);
  // The swatches stay as they were.
  EXPECT_EQ(SwapColorBytes(program_.settings.DrawCol), 0xFFFFFFu);
  EXPECT_EQ(program_.settings.BgndCol, 0u);
}

TEST_F(PaletteWindowTest, ReadoutGoesToTheCurrentWindowAndNeedsOne) {
  Move(CellCentre(6));  // no image window yet: nothing to show it in
  TImageForm* window = NewWindow(40, 30);
  ASSERT_NE(window, nullptr);
  Move(CellCentre(6));
  EXPECT_EQ(window->PanelText(2), "r:255 g:0 b:0");
  program_.settings.ColorInHex = true;
  Move(CellCentre(15));
  EXPECT_EQ(window->PanelText(2), "r:AA g:AA b:AA");
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(holder_, &leave);
  EXPECT_EQ(window->PanelText(2), "");
  Move(QPoint(-4, 300));  // outside the cells
  EXPECT_EQ(window->PanelText(2), "");
}

TEST_F(PaletteWindowTest, ASwatchPressEditsItsColourAndCancelKeepsIt) {
  auto* dialog = qobject_cast<TColorSel*>(program_.units.Call<op::CreateColorSel>());
  ASSERT_NE(dialog, nullptr);
  QString caption;
  uint32_t seen = 0;
  QTimer::singleShot(0, dialog, [&] {
    caption = dialog->Cap->ApplicationName();
    dialog->Green->setValue(255);  // no green
    seen = SwapColorBytes(program_.settings.DrawCol);
    dialog->reject();
  });
  const QPoint at(3, 3);
  QMouseEvent press(QEvent::MouseButtonPress, at, form_->DrawColSwatch->mapToGlobal(at),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form_->DrawColSwatch, &press);
  EXPECT_EQ(caption, Translate(QStringLiteral("SelDrawCol")));
  EXPECT_EQ(seen, 0xFF00FFu);  // applied while the dialog was open
  EXPECT_EQ(SwapColorBytes(program_.settings.DrawCol), 0xFFFFFFu);
}

TEST_F(PaletteWindowTest, TheBarFloatsAndAFitCountsItOnlyWhereItWillBe) {
  EXPECT_TRUE(form_->Palettebar->isWindow());
  EXPECT_EQ(form_->toolBarArea(form_->Palettebar), Qt::NoToolBarArea);
  // Without AlwaysDock the bar stays afloat: a fit leaves no room for it.
  TImageForm* first = NewWindow(2000, 100);
  ASSERT_NE(first, nullptr);
  first->FitWindowToImage();
  EXPECT_LE(first->geometry().right(), form_->WorkspaceWidget()->width() - 1);
  EXPECT_TRUE(first->RightDock->findChildren<QToolBar*>().isEmpty());
  TImageForm* narrow = NewWindow(100, 80);
  narrow->move(0, 0);
  narrow->FitWindowToImage();
  EXPECT_EQ(narrow->width(), 100 + narrow->FrameExtent().width());

  // With AlwaysDock it docks into the current window, fully inside the workspace.
  program_.settings.AlwaysDock = true;
  TImageForm* wide = NewWindow(3000, 120);
  ASSERT_NE(wide, nullptr);
  wide->move(0, 0);
  wide->FitWindowToImage();
  wide->DockToolbars(true);
  EXPECT_EQ(form_->Palettebar->parentWidget(), wide->RightDock);
  EXPECT_LE(wide->geometry().right(), form_->WorkspaceWidget()->width() - 1);
  wide->FitWindowToImage();  // the bar is in this window now: nothing more to leave room for
  EXPECT_LE(wide->geometry().right(), form_->WorkspaceWidget()->width() - 1);

  // It follows the current window, also when its window goes.
  form_->ActivateImageWindow(static_cast<int>(program_.workspace.ImgForms.indexOf(narrow)));
  EXPECT_EQ(form_->Palettebar->parentWidget(), narrow->RightDock);
  delete narrow;
  ASSERT_NE(CurrentImageForm(program_.workspace), nullptr);
  EXPECT_EQ(form_->Palettebar->parentWidget(), CurrentImageForm(program_.workspace)->RightDock);
  // Hiding and showing it from the menu sets it afloat again.
  form_->PaletteVisibClick();
  EXPECT_FALSE(form_->Palettebar->isVisible());
  form_->PaletteVisibClick();
  EXPECT_TRUE(form_->Palettebar->isWindow());
  EXPECT_TRUE(form_->Palettebar->isVisible());
  EXPECT_TRUE(form_->Command(Cmd::PaletteVisib)->isChecked());
}

TEST_F(PaletteWindowTest, ColourKeysSwapAndNudgeTheDrawingColour) {
  TImageForm* window = NewWindow(40, 30);
  ASSERT_NE(window, nullptr);
  const auto key = [window](int code, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QCoreApplication::sendEvent(window, &press);
  };
  SetCurrentColor(program_, false, 0x808080);  // a grey: hue 0, saturation 0
  SetCurrentColor(program_, true, 0x0000FF);
  key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(CurrentColor(program_.settings, false), 0x0000FFu);
  EXPECT_EQ(CurrentColor(program_.settings, true), 0x808080u);
  EXPECT_EQ(CurrentColorTag(program_, false), 240u << 16 | 255u << 8 | 255u);

  // HSV mode: the hue wraps, and a grey keeps the hue the keys gave it.
  key(Qt::Key_PageDown, Qt::ShiftModifier);  // value + 1: already 255
  EXPECT_EQ(window->PanelText(2), "h:240 s:255 v:255");
  for (int i = 0; i < 255; ++i) key(Qt::Key_Left, Qt::ShiftModifier);  // saturation down to 0
  EXPECT_EQ(CurrentColor(program_.settings, false), 0xFFFFFFu);
  EXPECT_EQ(window->PanelText(2), "h:240 s:0 v:255");
  key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(CurrentColorTag(program_, false), 240u << 16 | 1u << 8 | 255u);
  EXPECT_EQ(CurrentColor(program_.settings, false), PackRgb(HsvToRgb(240, 1, 255)));
  SetCurrentColor(program_, false, 0xFF0000);
  key(Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(CurrentColorTag(program_, false) >> 16, 359u);
  program_.settings.ColorInHex = true;
  key(Qt::Key_PageUp, Qt::ShiftModifier);
  EXPECT_EQ(window->PanelText(2), "h:000 s:FF v:FF");

  // RGB mode: each key one channel, clamped.
  key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(window->PanelText(2), "r:FF g:00 b:00");
  key(Qt::Key_PageUp, Qt::ShiftModifier);  // red + 1: already 255
  key(Qt::Key_Right, Qt::ShiftModifier);   // green + 1
  key(Qt::Key_End, Qt::ShiftModifier);     // blue - 1: already 0
  EXPECT_EQ(CurrentColor(program_.settings, false), 0xFF0100u);
  EXPECT_EQ(window->PanelText(2), "r:FF g:01 b:00");
  EXPECT_EQ(CurrentColorTag(program_, false), HsvTag(RgbToHsv(0xFF0100u)));
  EXPECT_EQ(CurrentColor(program_.settings, true), 0x808080u);
}

TEST_F(PaletteWindowTest, AnImageWithAPaletteFillsTheBar) {
  program_.settings.AutoLoadPalette = true;
  TImageForm* window = NewWindow(4, 4);
  ASSERT_NE(window, nullptr);
  UDBuffer& doc = window->Document();
  ASSERT_EQ(&doc, program_.workspace.ActiveBuffer);
  // What a 16-colour image leaves in its document after loading.
  doc.palette = std::make_unique<Palette768>();
  for (int i = 0; i < 256; ++i) {
    (*doc.palette)[3 * i] = static_cast<uint8_t>(i);
    (*doc.palette)[3 * i + 1] = 0x20;
    (*doc.palette)[3 * i + 2] = static_cast<uint8_t>(255 - i);
  }
  doc.saveParams.bitsPerPixel = 4;
  ShowLoadedPalette(program_, doc);
  std::vector<int32_t> colours = program_.units.Call<op::PaletteColors>();
  ASSERT_EQ(colours.size(), 16u);
  EXPECT_EQ(colours[0], 0x0020FF);
  EXPECT_EQ(colours[15], 0x0F20F0);
  // A grey image's bar is the grey ramp of its depth, from black to white.
  doc.saveParams.grey = true;
  ShowLoadedPalette(program_, doc);
  colours = program_.units.Call<op::PaletteColors>();
  EXPECT_EQ(colours[1], 0x111111);
  EXPECT_EQ(colours[15], 0xFFFFFF);
  EXPECT_EQ((*doc.palette)[3 * 15], 0xFF);
  // Depths of 1 and 2 bits and true colour leave the bar alone.
  doc.saveParams.bitsPerPixel = 2;
  program_.units.Call<op::SetPaletteSize>(40, true);
  ShowLoadedPalette(program_, doc);
  EXPECT_EQ(program_.units.Call<op::PaletteColors>().size(), 40u);
}

}  // namespace
