// The census of the assembled program's commands: every menu item, function-bar button and
// image-window key reaches a live handler, and what is enabled with an image open follows
// the menus' rules. The Edit keys are pressed for real.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <optional>
#include <string>
#include <vector>

#include "document/p_udbuf.h"
#include "shell/commands.h"
#include "shell/unitops.h"
#include "support/assembled_program.h"
#include "undo/undofrm.h"
#include "window/imagefrmkeys.h"

// The function bar's theme icons need the application to end inside main(), before the
// static destructors.
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

namespace {

class CensusTest : public AssembledProgram {
 protected:
  // The menu as the user sees it: command names, "|" for separators, a submenu's name
  // with its items in brackets, "#" for an item of an open window. The Image menu's
  // effects (added at run time) are left out.
  QString Layout(const QMenu& menu) {
    QStringList items;
    for (QAction* action : menu.actions()) {
      if (action->isSeparator()) {
        items << QStringLiteral("|");
      } else if (action->menu()) {
        items << action->menu()->objectName() + QLatin1Char('[') + Layout(*action->menu()) +
                     QLatin1Char(']');
      } else if (const auto command = CommandOf(action)) {
        items << QLatin1String(CommandName(*command));
      } else if (&menu == Form().Window1) {
        items << QStringLiteral("#");
      }
    }
    if (&menu == Form().Image1) items = items.mid(0, 2);
    if (menu.objectName() == QLatin1String("Reopen1")) return QString();  // recent files
    return items.join(QLatin1Char(' '));
  }

  std::optional<Cmd> CommandOf(const QAction* action) {
    for (int i = 0; i < kCommandCount; ++i)
      if (Form().Command(static_cast<Cmd>(i)) == action) return static_cast<Cmd>(i);
    return std::nullopt;
  }

  static void ClearClipboard() {
    QGuiApplication::clipboard()->clear();
    QCoreApplication::processEvents();
  }

  void PressKey(int key, Qt::KeyboardModifiers modifiers) {
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&Form(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&Form(), &release);
  }
};

// The function bar from left to right, each button with the command it triggers.
const struct {
  const char* button;
  Cmd command;
} kButtons[] = {
    {"NewBtn", Cmd::New1},
    {"OpenBtn", Cmd::OpenImage1},
    {"SaveBtn", Cmd::Save1},
    {"CloseAllBtn", Cmd::CloseAll1},
    {"AcquireBtn", Cmd::Acquire1},
    {"PrintBtn", Cmd::Print1},
    {"OpenPrevBtn", Cmd::OpenPrevBtn},
    {"OpenNextBtn", Cmd::OpenNextBtn},
    {"UndoBtn", Cmd::Undo1},
    {"RedoBtn", Cmd::Redo1},
    {"CopyBtn", Cmd::Copy1},
    {"PasteBtn", Cmd::Paste1},
    {"PasteAsNewBtn", Cmd::PasteAsNew1},
    {"DeleteBtn", Cmd::DeleteBtn},
    {"InfoBtn", Cmd::Info1},
    {"QOBTextBtn", Cmd::QOBTextBtn},
    {"HelpBtn", Cmd::HelpBtn},
    {"PrefsBtn", Cmd::PrefsMenu},
    {"CascadeBtn", Cmd::Cascade1},
    {"HomePageBtn", Cmd::Homepage1},
    {"ContentsBtn", Cmd::Contents1},
};

// The image windows' keys that run commands.
const struct {
  int key;
  Qt::KeyboardModifiers modifiers;
  Cmd command;
} kKeys[] = {
    {Qt::Key_Z, Qt::ControlModifier, Cmd::Undo1},
    {Qt::Key_C, Qt::ControlModifier, Cmd::Copy1},
    {Qt::Key_Insert, Qt::ControlModifier, Cmd::Copy1},
    {Qt::Key_X, Qt::ControlModifier, Cmd::Cut1},
    {Qt::Key_Delete, Qt::ShiftModifier, Cmd::Cut1},
    {Qt::Key_V, Qt::ControlModifier, Cmd::Paste1},
    {Qt::Key_Insert, Qt::ShiftModifier, Cmd::Paste1},
    {Qt::Key_Delete, Qt::ControlModifier, Cmd::Delete1},
};

TEST_F(CensusTest, TheMenusHoldTheirCommandsInOrder) {
  const struct {
    QMenu* menu;
    const char* layout;
  } kMenus[] = {
      {Form().File1,
       "New1 OpenImage1 Browse1 Save1 SaveAs1 Close1 CloseAll1 | SendviaEmail1 | SelectSource1 "
       "Acquire1 | Print1 PrinterSetup1 | Exit1 Reopen1[]"},
      {Form().Edit1, "Undo1 Redo1 | Copy1 Paste1 PasteAsNew1 Delete1"},
      {Form().Image1, "Info1 |"},
      {Form().Color1, "LoadPalette1 SavePalette1 LimitColors1"},
      {Form().Desktop1, "Wallpaper1[WallpaperImport1 WallpaperExport1]"},
      {Form().Options1, "PaletteVisib StdFuncVisib | PrefsMenu"},
      {Form().Window1, "# | PrevImage1 NextImage1 Cascade1 | Preview1 FitToImage1"},
      {Form().Help1, "Contents1 | Homepage1 | About1"},
  };
  emit Form().Window1->aboutToShow();  // the open windows' items are made as it opens
  for (const auto& m : kMenus) EXPECT_EQ(Layout(*m.menu).toStdString(), std::string(m.layout));
  QStringList bar;
  for (QAction* item : Form().menuBar()->actions()) bar << item->text();
  EXPECT_EQ(bar, (QStringList{"&File", "&Edit", "&Image", "&Color", "&Desktop", "&Options",
                              "&Window", "&Help"}));
}

TEST_F(CensusTest, EveryMenuItemButtonAndKeyReachesALiveHandler) {
  std::vector<Cmd> shown;
  for (QMenu* menu : {Form().File1, Form().Edit1, Form().Image1, Form().Color1, Form().Desktop1,
                      Form().Options1, Form().Window1, Form().Help1})
    for (QAction* action : menu->findChildren<QAction*>())
      if (const auto command = CommandOf(action)) shown.push_back(*command);
  for (const auto& b : kButtons) shown.push_back(b.command);
  for (const auto& k : kKeys) shown.push_back(k.command);
  for (const Cmd command : shown)
    EXPECT_TRUE(Form().HasHandler(command)) << CommandName(command) << " has no handler";
  for (const auto& k : kKeys) {
    const HotKey hotKey = ClassifyKey(k.key, k.modifiers);
    ASSERT_EQ(hotKey.action, KeyAction::Command) << CommandName(k.command);
    EXPECT_EQ(hotKey.command, k.command);
    EXPECT_TRUE(program_.units.HasCommand(hotKey.command))
        << CommandName(k.command) << " key reaches nothing";
  }
}

TEST_F(CensusTest, EveryButtonTriggersItsCommand) {
  const QList<QToolButton*> buttons =
      Form().Funcbar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
  QStringList order;  // the bar's own buttons (not Qt's extension arrow)
  for (QToolButton* button : buttons)
    if (button->objectName().endsWith(QLatin1String("Btn"))) order << button->objectName();
  QStringList expected;
  for (const auto& b : kButtons) expected << QLatin1String(b.button);
  EXPECT_EQ(order.join(QLatin1Char(' ')).toStdString(),
            expected.join(QLatin1Char(' ')).toStdString());
  // The handlers are detached, so that a click only shows which command it reaches.
  for (int i = 0; i < kCommandCount; ++i)
    QObject::disconnect(Form().Command(static_cast<Cmd>(i)), &QAction::triggered, &Form(), nullptr);
  for (const auto& b : kButtons) {
    QToolButton* button = Form().Button(QLatin1String(b.button));
    ASSERT_NE(button, nullptr) << b.button;
    QAction* action = Form().Command(b.command);
    action->setEnabled(true);
    button->setEnabled(true);
    int triggered = 0;
    const QMetaObject::Connection counting =
        QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
    button->click();
    QObject::disconnect(counting);
    EXPECT_EQ(triggered, 1) << b.button;
  }
}

TEST_F(CensusTest, WhatIsEnabledWithAnImageOpen) {
  ClearClipboard();
  Form().ActivateIconFunc();
  const bool scanning = program_.units.Call<op::TwainAvailable>();
  for (int i = 0; i < kCommandCount; ++i) {
    const Cmd command = static_cast<Cmd>(i);
    bool expected = true;
    switch (command) {
      case Cmd::Paste1:
      case Cmd::PasteAsNew1:
        expected = false;  // the clipboard offers no picture
        break;
      case Cmd::SelectSource1:
      case Cmd::Acquire1:
        expected = scanning;
        break;
      case Cmd::WallpaperImport1:
      case Cmd::WallpaperExport1:
        continue;  // follows the desktop the test runs on
      default:
        break;
    }
    EXPECT_EQ(Form().Command(command)->isEnabled(), expected) << CommandName(command);
  }
  // A fresh image has no steps: the buttons are off, and so are the items in the open menu,
  // whose shortcuts work again once it closes.
  EXPECT_FALSE(Form().UndoBtn->isEnabled());
  EXPECT_FALSE(Form().RedoBtn->isEnabled());
  emit Form().Edit1->aboutToShow();
  EXPECT_FALSE(Form().Command(Cmd::Undo1)->isEnabled());
  EXPECT_FALSE(Form().Command(Cmd::Redo1)->isEnabled());
  emit Form().Edit1->aboutToHide();
  EXPECT_TRUE(Form().Command(Cmd::Undo1)->isEnabled());
  for (const auto& b : kButtons) {
    if (b.command == Cmd::Undo1 || b.command == Cmd::Redo1) continue;
    EXPECT_EQ(Form().Button(QLatin1String(b.button))->isEnabled(),
              Form().Command(b.command)->isEnabled())
        << b.button;
  }

  // A picture on the clipboard offers Paste and Paste as new, with their buttons.
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(picture);
  QCoreApplication::processEvents();
  for (const Cmd command : {Cmd::Paste1, Cmd::PasteAsNew1})
    EXPECT_TRUE(Form().Command(command)->isEnabled()) << CommandName(command);
  EXPECT_TRUE(Form().Button(QStringLiteral("PasteBtn"))->isEnabled());
  ClearClipboard();
}

TEST_F(CensusTest, CtrlXAndShiftDelCut) {
  UDBuffer& doc = CurrentImageForm(program_.workspace)->Document();
  const uint32_t background = SwapColorBytes(program_.settings.BgndCol);
  const int width = doc.Width(), height = doc.Height();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      doc.At(x, y) = static_cast<uint32_t>((x * 7 + y * 13) & 0xFFFFFF);
  const auto isThePattern = [&] {
    for (const QPoint p : {QPoint(0, 0), QPoint(width - 1, 0), QPoint(5, height - 1)})
      if ((doc.At(p.x(), p.y()) & 0xFFFFFF) !=
          static_cast<uint32_t>((p.x() * 7 + p.y() * 13) & 0xFFFFFF))
        return false;
    return true;
  };
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
  } kCutKeys[] = {{Qt::Key_X, Qt::ControlModifier}, {Qt::Key_Delete, Qt::ShiftModifier}};
  for (const auto& k : kCutKeys) {
    SCOPED_TRACE(k.key);
    ClearClipboard();
    PressKey(k.key, k.modifiers);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc.At(0, 0) & 0xFFFFFF, background);
    EXPECT_EQ(doc.At(width - 1, height - 1) & 0xFFFFFF, background);
    ASSERT_NE(HistoryOf(doc).undoList, nullptr);
    EXPECT_EQ(HistoryOf(doc).undoList->actionKey, QStringLiteral("CutImg"));
    // What was cut is on the clipboard: pasting it back brings the pattern back.
    PressKey(Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(isThePattern());
    EXPECT_EQ(HistoryOf(doc).undoList->actionKey, QStringLiteral("PasteImg"));
  }
  ClearClipboard();
}

}  // namespace
