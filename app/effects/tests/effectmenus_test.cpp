// The effects unit in a real main window (offscreen) with the real plug-in folder: the
// Image menu lists every built effect in its place, in named categories whose Browse opens
// the effect browser, a second scan builds the same menus, an effect chosen from the menu
// changes the image while Undo restores it exactly, and a colour parameter is chosen in
// the program's colour dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>
#include <set>

#include "browser/browsefrm.h"
#include "browser/browserinstall.h"
#include "colours/colorsel.h"
#include "colours/coloursinstall.h"
#include "editing/toolsinstall.h"
#include "effects/compform.h"
#include "effects/effecthost.h"
#include "effects/effectmenus.h"
#include "effects/effectnames.h"
#include "effects/effectsinstall.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"
#include "support/qt_app.h"
#include "undo/undocmds.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/mainfrm.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Every effect item of a menu and its submenus, with the caption of its submenu.
void CollectEffects(QMenu& menu, const QString& category,
                    std::vector<std::pair<QString, QAction*>>& out) {
  for (QAction* action : menu.actions()) {
    if (!action->property("EffectItem").toBool()) continue;
    if (QMenu* sub = action->menu()) {
      CollectEffects(*sub, action->text(), out);
    } else if (!action->isSeparator() && action->isEnabled()) {
      out.emplace_back(category, action);
    }
  }
}

class EffectMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    program_.settings.UseZDL = true;
    program_.settings.Clipping = false;
    program_.settings.FixZoom = false;
    program_.settings.AlwaysDock = false;
    program_.settings.MaxWQ = false;
    ASSERT_TRUE(undo_.isValid());
    program_.settings.UndoDir = undo_.path();
    form_ = std::make_unique<TMainForm>(program_);
    form_->resize(1000, 800);
    form_->show();
    program_.workspace.WorkArea = form_->WorkspaceWidget()->rect();
    InstallImageWindows(program_, *form_);
    InstallUndoHistory(program_);
    InstallUndoCommands(program_, *form_);
    program_.tools = &InstallTools(program_, *form_);
    InstallEffects(program_, *form_);
    host_ = program_.effects;
    program_.units.Call<op::ScanEffectPlugins>();
    program_.units.Call<op::SelectDefaultTool>();
  }
  void TearDown() override {
    qDeleteAll(QList<ImageWindow*>(program_.workspace.ImgForms));
    form_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::vector<std::pair<QString, QAction*>> Effects() {
    std::vector<std::pair<QString, QAction*>> effects;
    CollectEffects(*form_->Image1, QString(), effects);
    return effects;
  }
  // Chooses the effect of that menu caption; the box it then waits in, or null.
  TCompForm* ChooseEffect(const QString& caption) {
    QAction* chosen = nullptr;
    for (const auto& [category, action] : Effects())
      if (action->text() == caption) chosen = action;
    if (chosen == nullptr) return nullptr;
    chosen->trigger();
    TCompForm* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* candidate = dynamic_cast<TCompForm*>(top); candidate && candidate->isVisible())
        shown = candidate;
    return shown;
  }

  QTemporaryDir config_, undo_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
  EffectHost* host_ = nullptr;
};

TEST_F(EffectMenusTest, ImageMenuListsEveryBuiltEffectWhereItsFileLies) {
  const QString comps = BuiltProgramDir() + QStringLiteral("Comps");
  // The category of each library file: its folder below Comps, by the language's name for
  // it (none at the root).
  std::map<QString, QString> categoryOfName;
  for (int i = 0; i < host_->catalog.EffectCount(); ++i) {
    const ZDLDSTR& effect = host_->catalog.Effect(i);
    const QString folder = QFileInfo(QString::fromStdString(effect.path)).absolutePath();
    const QString relative = QDir(comps).relativeFilePath(folder);
    categoryOfName[QStringLiteral("&") + QString::fromLatin1(effect.name).replace("&", "&&")] =
        relative == "." ? QString() : "&" + TranslateName(QFileInfo(folder).fileName().toUpper());
  }
  const auto effects = Effects();
  EXPECT_EQ(host_->catalog.EffectCount(), 94);
  ASSERT_EQ(effects.size(), 94u);
  std::set<int> tags;
  for (const auto& [category, action] : effects) {
    SCOPED_TRACE(action->text().toStdString());
    ASSERT_TRUE(categoryOfName.count(action->text()));
    EXPECT_EQ(category, categoryOfName[action->text()]);
    tags.insert(action->property("Tag").toInt());
  }
  EXPECT_EQ(tags.size(), 94u);
  EXPECT_EQ(*tags.begin(), 0);
  EXPECT_EQ(*tags.rbegin(), 93);
  // The fixed items stay first.
  EXPECT_EQ(form_->Image1->actions().at(0)->objectName(), "Info1");
  EXPECT_EQ(program_.units.Call<op::TranslatedEffectNames>().size(), 94);
}

// The effects come in named families: the Image menu holds only category submenus, each
// named in the language file and opened by Browse, and Browse shows that family in the
// effect browser.
TEST_F(EffectMenusTest, EveryEffectIsInANamedCategoryWhoseBrowseShowsIt) {
  InstallBrowser(program_, *form_);
  program_.units.Call<op::ScanEffectPlugins>();
  ImageWindow* window = NewImageWindow(program_.workspace, program_.units, 64, 48, QString());
  ASSERT_NE(window, nullptr);

  std::set<QString> captions;
  int effects = 0;
  for (QAction* item : form_->Image1->actions()) {
    if (!item->property("EffectItem").toBool() || item->isSeparator()) continue;
    SCOPED_TRACE(item->text().toStdString());
    QMenu* category = item->menu();
    ASSERT_NE(category, nullptr) << "an effect outside every category";
    const QString name = item->text().mid(1);
    // A folder without its "~" key would show as the upper-cased folder name.
    EXPECT_NE(name, name.toUpper());
    captions.insert(name);
    const QList<QAction*> items = category->actions();
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0]->text(), Translate(QStringLiteral("Browse")));
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isSeparator());
    const int count = static_cast<int>(items.size()) - 2;
    effects += count;

    // The browser is modal: it is read and closed from within its own event loop.
    int shown = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&shown] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* browser = dynamic_cast<TBrowseForm*>(top); browser && browser->isVisible()) {
          shown = static_cast<int>(browser->Items().size());
          browser->reject();
        }
    });
    poll.start(10);
    items[0]->trigger();
    QCoreApplication::sendPostedEvents();
    poll.stop();
    EXPECT_EQ(shown, count);
  }
  EXPECT_EQ(captions.size(), 13u);
  EXPECT_EQ(effects, 94);
}

TEST_F(EffectMenusTest, ASecondScanBuildsTheSameMenus) {
  const auto captions = [this] {
    std::vector<std::pair<QString, QString>> texts;
    for (const auto& [category, action] : Effects()) texts.emplace_back(category, action->text());
    return texts;
  };
  const qsizetype items = form_->Image1->actions().size();
  const auto first = captions();
  program_.units.Call<op::ScanEffectPlugins>();
  EXPECT_EQ(form_->Image1->actions().size(), items);
  EXPECT_EQ(captions(), first);
  for (const QAction* action : form_->Image1->actions()) EXPECT_NE(action->text(), "&COMPS");
}

TEST_F(EffectMenusTest, EmbossInboFromTheMenuChangesTheImageAndUndoRestoresIt) {
  ImageWindow* window = NewImageWindow(program_.workspace, program_.units, 64, 48, QString());
  ASSERT_NE(window, nullptr);
  UDBuffer& doc = window->Document();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      doc.At(x, y) = static_cast<uint32_t>((x * 4) << 16 | (y * 5) << 8 | ((x * y) & 0xFF));
  const std::vector<uint32_t> original(doc.pixels, doc.pixels + 64 * 48);

  // The effect has parameters: it waits in its box with the default values.
  TCompForm* shown = ChooseEffect("&Emboss Inbo");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->windowTitle(), "Emboss Inbo");
  EXPECT_TRUE(shown->PreviewBtn->isVisible());
  shown->OkBtn->click();
  EXPECT_FALSE(shown->isVisible());
  EXPECT_FALSE(host_->tool.Active());
  const std::vector<uint32_t> changed(doc.pixels, doc.pixels + 64 * 48);
  EXPECT_NE(changed, original);
  EXPECT_EQ(doc.changeCount, 1);
  ASSERT_NE(HistoryOf(doc).undoList, nullptr);
  EXPECT_EQ(HistoryOf(doc).undoList->actionKey, "Emboss Inbo");

  form_->Command(Cmd::Undo1)->trigger();
  const std::vector<uint32_t> restored(doc.pixels, doc.pixels + 64 * 48);
  EXPECT_EQ(restored, original);
}

// A colour parameter is chosen in the program's colour dialog: the swatch follows every
// change while the dialog is open, and afterwards the effect's own keys work again: Esc
// cancels it.
TEST_F(EffectMenusTest, AColourParameterIsChosenInTheColourDialogWithALivePreview) {
  InstallColours(program_, *form_);
  ImageWindow* window = NewImageWindow(program_.workspace, program_.units, 64, 48, QString());
  ASSERT_NE(window, nullptr);
  UDBuffer& doc = window->Document();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) doc.At(x, y) = static_cast<uint32_t>((x * 4) << 16 | (y * 5) << 8);
  const std::vector<uint32_t> original(doc.pixels, doc.pixels + 64 * 48);
  TCompForm* box = ChooseEffect("&Neon");
  ASSERT_NE(box, nullptr);
  const int colour = 1;  // "Neon Color", the second parameter
  ASSERT_EQ(box->Row(colour).type, ParColor);
  const QWidget& swatch = *box->Row(colour).control;
  const QColor start = swatch.palette().color(QPalette::Window);

  bool sawDialog = false;
  QColor whileOpen, chosen;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TColorSel*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      // Any other dialog is closed, so that the test fails instead of waiting.
      if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
      return;
    }
    sawDialog = true;
    dialog->Red->setValue(dialog->Red->value() < 128 ? 250 : 5);
    // The swatch, and with it the effect's preview, follows the dialog at once.
    whileOpen = swatch.palette().color(QPalette::Window);
    chosen = QColor::fromRgb(dialog->Colour());
    dialog->OkBtn->click();
  });
  box->ColorSwatchMouseDown(colour);
  ASSERT_TRUE(sawDialog);
  EXPECT_NE(whileOpen, start);
  EXPECT_EQ(whileOpen, chosen);
  EXPECT_EQ(swatch.palette().color(QPalette::Window), chosen);

  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), box);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : box,
                              &escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(box->isVisible());
  EXPECT_FALSE(host_->tool.Active());
  EXPECT_EQ(std::vector<uint32_t>(doc.pixels, doc.pixels + 64 * 48), original);
}

}  // namespace
