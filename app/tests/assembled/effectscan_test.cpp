// The effect libraries are read after the main window's first paint: the Image menu opened
// right after start still lists every effect of the plug-in folder, and without it being
// opened the effects arrive once the window has been painted.
#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QMenu>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "shell/program.h"
#include "shell/unitops.h"
#include "support/assembled_program.h"

// The function bar's theme icons need the application to end inside main(), before the
// static destructors.
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

namespace {

// The effect libraries below the program's plug-in folder, found by walking it.
int LibrariesInPluginFolder() {
  int count = 0;
  QDirIterator files(BuiltProgramDir() + QStringLiteral("Comps"), {QStringLiteral("*.zdl")},
                     QDir::Files, QDirIterator::Subdirectories);
  for (; files.hasNext(); files.next()) ++count;
  return count;
}

// The effect items of the Image menu: those at its root and, in each category submenu,
// those after its Browse item.
int EffectItems(const QMenu& imageMenu) {
  int count = 0;
  for (const QAction* item : imageMenu.actions()) {
    if (!item->property("EffectItem").toBool() || item->isSeparator()) continue;
    if (!item->menu()) {
      ++count;
      continue;
    }
    const QList<QAction*> category = item->menu()->actions();
    for (qsizetype i = 1; i < category.size(); ++i)
      if (!category[i]->isSeparator() && !category[i]->menu()) ++count;
  }
  return count;
}

// Handles events until the Image menu holds count effects; false after ten seconds.
bool WaitForEffects(const QMenu& imageMenu, int count) {
  QElapsedTimer clock;
  clock.start();
  while (EffectItems(imageMenu) != count) {
    if (clock.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

class EffectScanTest : public AssembledProgram {};

TEST_F(EffectScanTest, ImageMenuOpenedRightAfterStartListsEveryEffect) {
  const int libraries = LibrariesInPluginFolder();
  ASSERT_EQ(libraries, 94) << "the effect libraries are built into "
                           << BuiltProgramDir().toStdString();
  // Nothing has been painted yet: no event has been handled since the start sequence.
  QMenu& image = *Form().Image1;
  image.popup(Form().mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(EffectItems(image), libraries);
  image.hide();
}

TEST_F(EffectScanTest, EffectsArriveAfterTheFirstPaintWithoutTheMenu) {
  const int libraries = LibrariesInPluginFolder();
  ASSERT_EQ(libraries, 94) << "the effect libraries are built into "
                           << BuiltProgramDir().toStdString();
  EXPECT_EQ(EffectItems(*Form().Image1), 0);  // still waiting for the first paint
  EXPECT_TRUE(WaitForEffects(*Form().Image1, libraries));
  // Opening the menu later keeps the one set of items.
  Form().Image1->popup(Form().mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(EffectItems(*Form().Image1), libraries);
  Form().Image1->hide();
}

TEST_F(EffectScanTest, EffectNamesAskedBeforeThePaintAreComplete) {
  EXPECT_EQ(program_.units.Call<op::TranslatedEffectNames>().size(), LibrariesInPluginFolder());
  EXPECT_EQ(EffectItems(*Form().Image1), LibrariesInPluginFolder());
}

}  // namespace
