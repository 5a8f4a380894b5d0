// Options > Preferences on a main window whose other units are stand-ins on the hub: the
// OK steps in their order, a missing undo folder or language file, an untouched OK that
// leaves the settings file as it was (values at both ends of every range), Cancel with
// the recent-files actions that stay, the Extensions page, the gamma page and the
// dialog's place.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDevice>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comps/tbuffer.h"
#include "desktop/desktopinstall.h"
#include "filecmds/filecmdsinstall.h"
#include "filters/qt/filtersinstall.h"
#include "prefs/formatassociations.h"
#include "prefs/prefsfrm.h"
#include "prefs/prefsinstall.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"
#include "undo/undofrm.h"
#include "window/mainfrm.h"

// The function bar's theme icons need the application to end inside main(), before the
// static destructors.
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

namespace {

// Qt's list of input devices must outlive the test's application object, which deletes
// the devices it owns when the process ends: create the list before the application.
const bool kInputDeviceListFirst = !QInputDevice::devices().isEmpty();

using Log = std::vector<std::string>;

// A row of -1 means that no format matched, which a test has to check before it uses the row or
// the extensions.
struct FormatRow {
  int row = -1;
  QStringList extensions;
};

class PrefsMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checked first, because the paths used below come from these two folders.
    ASSERT_TRUE(config_.isValid() && folders_.isValid());
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    // English is row 0 of the language list; tests that need another language append it and pick
    // row 1.
    program_.language.names = QStringList{QStringLiteral("English")};
    NewMainForm();
    // An existing folder with its closing slash, the form in which the settings keep it, so an OK
    // that leaves it alone has nothing to report.
    program_.settings.UndoDir = folders_.path() + QStringLiteral("/");
  }
  // A main window with the preferences installed, which remember nothing yet.
  void NewMainForm() {
    // The old window goes before the new one is built; assigning over it would have both alive on
    // the same Program for a while.
    form_.reset();
    // Provided before the window is built, so that a request for the level during its start does
    // nothing.
    program_.units.Provide<op::AskLevel>([] {});
    form_ = std::make_unique<TMainForm>(program_);
    InstallPreferences(program_, *form_);
  }
  void TearDown() override {
    // The window refers to program_, so it is taken down while that is still whole.
    form_.reset();
    program_.language.names.clear();
  }

  // Every other unit the steps call, as stand-ins that write what they were asked.
  void InstallStandIns() {
    const auto note = [this](std::string what) { log_.push_back(std::move(what)); };
    program_.units.Provide<op::IsAssociated>(
        [this](const QString& ext) { return associated_.contains(ext); });
    program_.units.Provide<op::AssociateExtension>(
        [note](const QString& ext) { note("associate " + ext.toStdString()); });
    program_.units.Provide<op::RestoreAssociation>(
        [note](const QString& ext) { note("restore " + ext.toStdString()); });
    // Adds a menu entry as a real scan would, which lets a test see whether the entry ends up
    // visible.
    program_.units.Provide<op::ScanEffectPlugins>([this, note] {
      note("scan effects");
      form_->Image1->addAction(QStringLiteral("An effect"));
    });
    program_.units.Provide<op::ScanPhotoshopPlugins>([note] { note("scan filters"); });
    program_.units.Provide<op::SuspendTool>([note] { note("suspend tool"); });
    program_.units.Provide<op::ResumeTool>([note] { note("resume tool"); });
    // The flag shows up in the text, so a plain "palette 16" also proves that no regeneration was
    // asked for.
    program_.units.Provide<op::SetPaletteSize>([note](int count, bool regenerate) {
      note("palette " + std::to_string(count) + (regenerate ? " regenerated" : ""));
    });
    program_.units.Provide<op::MoveUndoFiles>([note] { note("move undo files"); });
    program_.units.Provide<op::FitUndoBudgets>([note] { note("fit undo budgets"); });
    program_.units.Provide<op::SetRecentFilesMaximum>(
        [note](int maximum) { note("recent files " + std::to_string(maximum)); });
    program_.units.Provide<op::ClearRecentFiles>([note] { note("clear recent files"); });
    program_.units.Provide<op::RemoveDeadRecentFiles>([note] { note("remove dead recent files"); });
    program_.units.Provide<op::AntiAliasChanged>([note] { note("anti-alias"); });
  }

  // Opens the dialog, lets edit work on it and presses OK (or Cancel); returns the texts
  // of the message boxes shown meanwhile, each answered with OK.
  std::vector<QString> RunDialog(const std::function<void(TPreferences&)>& edit, bool ok = true) {
    // Must exist before the command runs: a message box that nobody answers would hold up the test
    // for good.
    MessageBoxResponder messages;
    bool seen = false;
    QTimer poll;
    // The command does not return while the modal dialog is open, so the work on it is done from a
    // timer that ticks inside the dialog's own event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // Null while no dialog is up yet and also while a message box is in front; such a tick is
      // skipped.
      auto* dialog = qobject_cast<TPreferences*>(QApplication::activeModalWidget());
      if (!dialog || seen) return;
      // Set before edit runs, because edit or the click can start another event loop in which the
      // timer ticks again, and the dialog must be handled once.
      seen = true;
      edit(*dialog);
      (ok ? dialog->OkBtn : dialog->CancelBtn)->click();
    });
    poll.start(5);
    EXPECT_TRUE(program_.units.RunCommand(Cmd::PrefsMenu));
    // Without this, a dialog that did not open would pass unnoticed, together with all the checks
    // inside edit.
    EXPECT_TRUE(seen);
    std::vector<QString> texts;
    for (const ShownMessage& shown : messages.shown()) texts.push_back(shown.text);
    return texts;
  }

  // The first format (in list order) with at least `count` extensions.
  static FormatRow FormatWith(int count, int skip = -1) {
    // Counts along with the linked list of formats, so the result is also the format's row in
    // ExtensBox. skip leaves out one row, which lets a test find a second, different format.
    int row = 0;
    for (const rasterkit::GFXFile* format = rasterkit::GFXFile::Formats(); format;
         format = format->next, ++row) {
      const QStringList extensions = FormatExtensions(format->extensions);
      if (row != skip && extensions.size() >= count) return {row, extensions};
    }
    return {};
  }

  // The order matters at destruction: members go in reverse, so form_ goes before the program_ it
  // uses, and the folders go last.
  QTemporaryDir config_, folders_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
  QStringList associated_;
  Log log_;
};

// Changes something on nearly every page in one go, so the log shows the order of the steps across
// pages and not just that each one ran.
TEST_F(PrefsMenuTest, OkAppliesTheChangesStepByStepInOrder) {
  InstallStandIns();
  // Three formats for three kinds of tick: owned has all its extensions associated, partly just
  // its first, other none. Both later searches skip owned alone and could meet on the same row,
  // which the check below rules out.
  const FormatRow owned = FormatWith(1), partly = FormatWith(2, owned.row),
                  other = FormatWith(1, owned.row);
  ASSERT_GE(partly.row, 0);
  ASSERT_NE(other.row, partly.row);
  associated_ = owned.extensions;
  associated_ << partly.extensions.first();
  // Both start switched off, so ticking them in the dialog is a change that calls for a scan.
  program_.settings.UseZDL = program_.settings.UseAdobe = false;
  // The settings count in KB. 3000 * 1024 shows as 3000 MB; 100 * 1024 + 7 is 102407 KB, shows as
  // 100 MB and must come back with its 7 KB.
  program_.settings.UndoMem = 3000 * 1024;
  program_.settings.UndoDisk = 100 * 1024 + 7;
  const QString undoDir = folders_.path() + QStringLiteral("/undo");
  // The folder has to exist, or the dialog would refuse it with a message.
  ASSERT_TRUE(QDir().mkpath(undoDir));

  const std::vector<QString> messages = RunDialog([&](TPreferences& dialog) {
    EXPECT_EQ(dialog.ExtensBox->item(owned.row)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.ExtensBox->item(partly.row)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(dialog.UndoMem->value(), 3000);  // beyond 512: the range grew to show it
    dialog.ExtensBox->item(owned.row)->setCheckState(Qt::Unchecked);
    dialog.ExtensBox->item(other.row)->setCheckState(Qt::Checked);
    dialog.UseZDLCB->setChecked(true);
    dialog.UseAdobeCB->setChecked(true);
    dialog.AdobeLocEdit->setText(QStringLiteral("/opt/filters"));
    dialog.LevelItems->button(1)->setChecked(true);
    dialog.MinToTaskbarCB->setChecked(true);
    dialog.PalEntries->setValue(16);
    dialog.UndoDirEdit->setText(undoDir);
    dialog.UndoMem->setValue(2);
    dialog.FlatIconsCB->setChecked(false);
    dialog.UseGamma->setChecked(true);
    dialog.UseDefaults->setChecked(false);
    dialog.GreyGammaBar->setValue(200);
    dialog.RedGammaBar->setValue(-20);
  });

  // The format left grayed adds nothing here. The filters are scanned twice, in a run that changes
  // both their switch and their folder.
  Log expected;
  for (const QString& ext : owned.extensions) expected.push_back("restore " + ext.toStdString());
  for (const QString& ext : other.extensions) expected.push_back("associate " + ext.toStdString());
  for (const char* step : {"scan effects", "scan filters", "scan filters", "suspend tool",
                           "resume tool", "palette 16", "move undo files", "fit undo budgets"})
    expected.push_back(step);
  EXPECT_EQ(log_, expected);
  // A single box, although several settings changed: it says that a change takes effect at the
  // next start.
  EXPECT_EQ(messages, std::vector<QString>{Translate(QStringLiteral("SettingsNextTime"))});

  const Settings& prefs = program_.settings;
  EXPECT_TRUE(prefs.UseZDL);
  EXPECT_TRUE(form_->Image1->actions().last()->isVisible());
  EXPECT_TRUE(prefs.UseAdobe);
  // The folder was typed without a closing slash and is stored with one, as the undo folder is
  // below.
  EXPECT_EQ(prefs.AdobeLoc, QStringLiteral("/opt/filters/"));
  EXPECT_EQ(prefs.Level, 1);
  EXPECT_TRUE(prefs.MinToTaskbarNext);
  EXPECT_FALSE(prefs.MinToTaskbar);  // the running windows keep theirs until the next start
  EXPECT_EQ(prefs.PaletteCount, 16);
  EXPECT_EQ(prefs.UndoDir, undoDir + QStringLiteral("/"));
  EXPECT_EQ(prefs.UndoMem, 2048);
  EXPECT_EQ(prefs.UndoDisk, 100 * 1024 + 7);  // untouched: not cut to whole MB
  EXPECT_FALSE(prefs.FlatIcons);
  // The setting reaches the buttons of the window that is already open.
  EXPECT_FALSE(form_->UndoBtn->autoRaise());
  EXPECT_TRUE(prefs.UseGamma);
  // The setting runs opposite to the box: UseDefaults was unticked, and the expected value is
  // true.
  EXPECT_TRUE(prefs.UseDefGamma);
  EXPECT_EQ(prefs.GreyGamma, 200);
  EXPECT_EQ(prefs.RedGamma, -20);
  // 16.16 fixed point: grey 200 with red -20 is 1.80, and 1.8 * 65536 rounds to 0x1CCCD. Green has
  // no offset, so it is 2.00, or 0x20000.
  EXPECT_EQ(TBuffer::GlobalGammaRed, 0x1CCCDu);
  EXPECT_EQ(TBuffer::GlobalGammaGreen, 0x20000u);
}

// Two changes are refused in the same run as three good ones, which shows that a refusal does not
// stop the later steps.
TEST_F(PrefsMenuTest, MissingFolderAndLanguageFileAreReportedAndTheRestApplies) {
  InstallStandIns();
  // A name in the list with no language file of that name behind it.
  program_.language.names << QStringLiteral("Nowhere");
  const QString undoDir = program_.settings.UndoDir;

  const std::vector<QString> messages = RunDialog([](TPreferences& dialog) {
    dialog.Langs->setCurrentRow(1);
    dialog.UndoDirEdit->setText(QStringLiteral("/no/such/folder"));
    dialog.PalEntries->setValue(14);  // typed: down to the bar's steps of four
    dialog.UndoMem->setValue(5);
    dialog.GreyGammaBar->setValue(250);
  });

  // The order counts too: the language is reported before the folder.
  EXPECT_EQ(messages, (std::vector<QString>{Translate(QStringLiteral("CantFindLngFile")),
                                            Translate(QStringLiteral("NoSuchDir"))}));
  EXPECT_EQ(program_.settings.Language, QStringLiteral("English"));
  EXPECT_EQ(program_.settings.UndoDir, undoDir);
  // 14 is no multiple of four and becomes 12; the log below must show the same number as the
  // setting.
  EXPECT_EQ(program_.settings.PaletteCount, 12);
  EXPECT_EQ(program_.settings.UndoMem, 5 * 1024);
  EXPECT_EQ(program_.settings.GreyGamma, 250);
  // No moving of undo files and no suspended tool, since the folder and the language stayed as
  // they were.
  EXPECT_EQ(log_, (Log{"palette 12", "fit undo budgets"}));
}

// Stores of values at and beyond both ends of every range: after loading, an OK that
// changes nothing writes the same file as saving straight after loading.
TEST_F(PrefsMenuTest, UntouchedOkKeepsTheSettingsFile) {
  InstallStandIns();
  const QString folder = folders_.path() + QStringLiteral("/");
  // The first store lies at or below the lower ends, the second at or above the upper ones: 21 is
  // just past the colour bars' 20, while 20 sits on the end. The third has values within or just
  // past a range that the controls cannot show exactly, such as 1025 KB, one more than 1 MB, or a
  // palette of 130, which is no multiple of four.
  const std::vector<std::vector<std::pair<const char*, QVariant>>> kStores = {
      {{"Level", 0},
       {"Palette", 1},
       {"FixZoomVal", -50},
       {"MRUFiles", -3},
       {"UndoMem", 0},
       {"UndoDisk", 1500},
       {"GreyGamma", 0},
       {"RedGamma", -99},
       {"GreenGamma", -21},
       {"BlueGamma", -20},
       {"UseDefGamma", 1},
       {"MaxWQ", 1},
       {"FixRefresh", 0}},
      {{"Level", 5},
       {"Palette", 999},
       {"FixZoomVal", 99},
       {"MRUFiles", 99},
       {"UndoMem", qint64{64} << 20},
       {"UndoDisk", 3000001},
       {"GreyGamma", 999},
       {"RedGamma", 99},
       {"GreenGamma", 21},
       {"BlueGamma", 20},
       {"UseGamma", 1},
       {"MinToTaskbar", 1},
       {"AdobeLoc", "/opt/filters/"},
       {"DefPal", "start.pal"}},
      {{"Level", 1},
       {"Palette", 130},
       {"FixZoomVal", 0},
       {"MRUFiles", 9},
       {"UndoMem", 1025},
       {"UndoDisk", 524289},
       {"GreyGamma", 181},
       {"UseZDL", 0},
       {"UseAdobe", 0}}};
  int index = 0;
  // Each store goes through three files: the values as written, the settings saved right after
  // loading, and the settings saved after the dialog. The last two are compared, so corrections
  // made by loading itself do not count as a difference.
  for (const auto& values : kStores) {
    SCOPED_TRACE(index);
    const QString stored = config_.filePath(QStringLiteral("stored%1.ini").arg(index));
    const QString loaded = config_.filePath(QStringLiteral("loaded%1.ini").arg(index));
    const QString afterOk = config_.filePath(QStringLiteral("ok%1.ini").arg(index));
    ++index;
    {
      // The inner block ends the writer's life, which puts its values into the file before it is
      // read.
      QSettings store(stored, QSettings::IniFormat);
      store.beginGroup(QStringLiteral("Preferences"));
      store.setValue(QStringLiteral("UndoDir"), folder);
      for (const auto& [key, value] : values) store.setValue(QLatin1String(key), value);
    }
    QSettings store(stored, QSettings::IniFormat);
    LoadSettings(store, program_.settings, program_.language, program_.programDir);
    program_.language.names =
        QStringList{QStringLiteral("English")};  // the new language object has none
    // Both saves get the same placement, so the window's position cannot make the files differ.
    const MainFormPlacement placement{10, 20, false};
    {
      QSettings out(loaded, QSettings::IniFormat);
      SaveSettings(out, program_.settings, placement);
    }
    log_.clear();
    // An empty result means that no message box came up, even for values outside the controls'
    // ranges.
    EXPECT_TRUE(RunDialog([](TPreferences&) {}).empty());
    {
      QSettings out(afterOk, QSettings::IniFormat);
      SaveSettings(out, program_.settings, placement);
    }
    QFile before(loaded), after(afterOk);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
    // Compared as text, so a failure shows the line that changed.
    EXPECT_EQ(QString::fromUtf8(after.readAll()), QString::fromUtf8(before.readAll()));
    // Fitting the undo budgets belongs to every OK, even one that changes nothing.
    EXPECT_EQ(log_, Log{"fit undo budgets"});
  }
}

// The counterpart of the missing language file: here the file is found and the switch goes
// through.
TEST_F(PrefsMenuTest, AnotherLanguageIsLoadedAndWrittenAtOnce) {
  InstallStandIns();
  QTemporaryDir programDir;
  ASSERT_TRUE(programDir.isValid());
  // A copy of the English file under a second name gives a language that can really be loaded. The
  // copies go to a temporary folder, so the program's own folder stays untouched.
  const QString english = program_.programDir + QStringLiteral("English.lng");
  ASSERT_TRUE(QFile::copy(english, programDir.filePath(QStringLiteral("English.lng"))));
  ASSERT_TRUE(QFile::copy(english, programDir.filePath(QStringLiteral("Plain.lng"))));
  // The closing slash is needed because file names are appended directly to programDir.
  program_.programDir = programDir.path() + QStringLiteral("/");
  program_.language.names << QStringLiteral("Plain");

  EXPECT_TRUE(RunDialog([](TPreferences& dialog) { dialog.Langs->setCurrentRow(1); }).empty());

  EXPECT_EQ(program_.settings.Language, QStringLiteral("Plain"));
  // The tool is suspended and resumed once around the change, and the usual fitting of the budgets
  // follows.
  EXPECT_EQ(log_, (Log{"suspend tool", "resume tool", "fit undo budgets"}));
  // Reads the user's settings anew, to prove that the language was stored during the OK; the test
  // itself saves nothing.
  const auto store = OpenUserSettings();
  EXPECT_EQ(store->value(QStringLiteral("Preferences/Language")).toString(),
            QStringLiteral("Plain"));
  EXPECT_FALSE(store->contains(QStringLiteral("Preferences/Level")));  // only the language
}

// Separates the edits that wait for OK from those that act on the spot: the recent-files controls
// call their units while the dialog is still open.
TEST_F(PrefsMenuTest, CancelKeepsTheSettingsButNotTheRecentFilesActions) {
  InstallStandIns();
  RunDialog(
      [](TPreferences& dialog) {
        EXPECT_EQ(dialog.FileListLength->value(), 6);
        dialog.FileListLength->setValue(3);
        dialog.ClrFListBtn->click();
        dialog.RemEntriesBtn->click();
        dialog.PalEntries->setValue(64);
        dialog.LevelItems->button(1)->setChecked(true);
      },
      false);
  // The first three entries come from the edits, in the order they were made. "anti-alias" follows
  // with Cancel; the logs expected after an OK do not have it.
  EXPECT_EQ(log_, (Log{"recent files 3", "clear recent files", "remove dead recent files",
                       "anti-alias"}));
  // The new length of 3 reached the recent-files unit, but the setting keeps its 6.
  EXPECT_EQ(program_.settings.MRUFiles, 6);
  EXPECT_EQ(program_.settings.PaletteCount, 8);
  EXPECT_EQ(program_.settings.Level, 0);
}

TEST_F(PrefsMenuTest, ExtensionsStartGrayedOnlyWhenPartlyAssociated) {
  // Without the desktop's associations the list shows, unticked and disabled.
  RunDialog(
      [](TPreferences& dialog) {
        EXPECT_FALSE(dialog.ExtensBox->isEnabled());
        // Keeps the loop below from passing on an empty list. A failure here leaves just this
        // lambda, so the dialog still gets closed.
        ASSERT_GT(dialog.ExtensBox->count(), 0);
        for (int row = 0; row < dialog.ExtensBox->count(); ++row)
          EXPECT_EQ(dialog.ExtensBox->item(row)->checkState(), Qt::Unchecked);
      },
      false);

  InstallStandIns();
  // Two different formats, one to start grayed and one to start unticked. The last extension is
  // associated here, where the test of the OK steps takes the first, so neither end of the list is
  // special.
  const FormatRow partly = FormatWith(2), plain = FormatWith(1, partly.row);
  associated_ << partly.extensions.last();
  RunDialog([&](TPreferences& dialog) {
    EXPECT_TRUE(dialog.ExtensBox->isEnabled());
    QListWidgetItem* grey = dialog.ExtensBox->item(partly.row);
    QListWidgetItem* other = dialog.ExtensBox->item(plain.row);
    // A click cycles a box through grayed: only a box that started grayed stays there.
    other->setCheckState(Qt::PartiallyChecked);
    // The handler runs inside setCheckState, so the correction from grayed to ticked is already
    // visible on the next line.
    EXPECT_EQ(other->checkState(), Qt::Checked);
    // Ticked in between and then grayed again: what counts is how the box started, not its state
    // before the last click.
    grey->setCheckState(Qt::Checked);
    grey->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(grey->checkState(), Qt::PartiallyChecked);
  });
  // Left grayed: nothing; the other one ticked: associated.
  Log expected;
  // Only the ticked format leaves entries. The grayed one is skipped although it was changed and
  // changed back.
  for (const QString& ext : plain.extensions) expected.push_back("associate " + ext.toStdString());
  expected.push_back("fit undo budgets");
  EXPECT_EQ(log_, expected);
}

TEST_F(PrefsMenuTest, GammaPageShowsEachChannelAtItsOwnGamma) {
  // Grey 1.80 and red 0.20 below it. Green has no offset here, so it must come out at the grey
  // value.
  program_.settings.GreyGamma = 180;
  program_.settings.RedGamma = -20;
  RunDialog(
      [](TPreferences& dialog) {
        // 1.60 * 65536 rounds to 0x1999A and 1.80 * 65536 to 0x1CCCD. The grey view carries the
        // gammas of the colours together, so its red and green differ.
        EXPECT_EQ(dialog.GammaRed->GammaRed, 0x1999Au);
        EXPECT_EQ(dialog.GammaGrey->GammaRed, 0x1999Au);
        EXPECT_EQ(dialog.GammaGrey->GammaGreen, 0x1CCCDu);
        EXPECT_EQ(dialog.GammaGreen->GammaGreen, 0x1CCCDu);
        EXPECT_EQ(dialog.GammaGreyLab->text(), QStringLiteral("1.80"));
        EXPECT_EQ(dialog.GammaRedLab->text(), QStringLiteral("1.60"));
        dialog.BlueGammaBar->setValue(7);
        // 180 + 7 is 187 hundredths, which the label shows as 1.87. Moving the bar has to update
        // the view and the label at once.
        EXPECT_EQ(dialog.GammaBlue->GammaBlue, static_cast<uint32_t>(GammaFixed(180, 7)));
        EXPECT_EQ(dialog.GammaBlueLab->text(), QStringLiteral("1.87"));
        // The views keep their own gamma whatever the program's display settings say.
        EXPECT_FALSE(dialog.GammaRed->UseGlobalGammaCorr);

        // Off: only the switch itself; the system's defaults: the bars rest.
        EXPECT_FALSE(dialog.UseDefaults->isEnabled());
        EXPECT_FALSE(dialog.GreyGammaBar->isEnabled());
        // click() and not setChecked, because the page listens for clicks.
        dialog.UseGamma->click();
        EXPECT_TRUE(dialog.UseDefaults->isEnabled());
        EXPECT_FALSE(dialog.GreyGammaBar->isEnabled());  // the defaults are ticked
        dialog.UseDefaults->click();
        EXPECT_TRUE(dialog.GreyGammaBar->isEnabled());
        EXPECT_TRUE(dialog.GammaBlue->isEnabled());
      },
      false);
}

TEST_F(PrefsMenuTest, PlugInsPageListsTheFilterModulesThatCouldNotBeLoaded) {
  RunDialog([](TPreferences& dialog) { EXPECT_TRUE(dialog.PluginList->toPlainText().isEmpty()); },
            false);
  // Provided between two openings. The second dialog shows the names, so the list is read anew at
  // each opening.
  program_.units.Provide<op::FailedFilterFiles>([] {
    return QStringList{QStringLiteral("Broken"), QStringLiteral("Old32")};
  });
  RunDialog(
      [](TPreferences& dialog) {
        // One module to a line, in the order given and with no line break at the end.
        EXPECT_EQ(dialog.PluginList->toPlainText(), QStringLiteral("Broken\nOld32"));
      },
      false);
}

// Centred in the work area, whose origin is not the screen's, and kept inside it; the
// next opening returns to the page and place the dialog was left at.
TEST_F(PrefsMenuTest, OpensCentredInTheWorkAreaThenWhereItWasLeft) {
  // The first area is too small for the dialog, the second has room to spare. Neither starts at
  // 0,0, so a mix-up between the area and its parent would show.
  const struct {
    QRect workArea;
    bool fits;
  } kCases[] = {{QRect(40, 30, 300, 200), false}, {QRect(50, 20, 1000, 800), true}};
  for (const auto& c : kCases) {
    // A new window for each case, because the preferences would otherwise reopen at the place
    // remembered from the case before.
    NewMainForm();
    // WorkArea counts from the workspace widget while the dialog's position is in screen
    // coordinates; this point links the two.
    const QPoint origin = form_->WorkspaceWidget()->mapToGlobal(QPoint(0, 0));
    program_.workspace.WorkArea = c.workArea;
    QPoint at;
    QSize size;
    RunDialog(
        [&](TPreferences& dialog) {
          at = dialog.pos();
          size = dialog.size();
        },
        false);
    const QPoint corner = origin + c.workArea.topLeft();
    // For a dialog of 600 x 500 in the second area the offset is (1000 - 600) / 2 = 200 and (800 -
    // 500) / 2 = 150, so it opens at 250,170 from the workspace's origin. One that does not fit
    // starts at the area's corner.
    const QPoint expected = c.fits ? corner + QPoint((c.workArea.width() - size.width()) / 2,
                                                     (c.workArea.height() - size.height()) / 2)
                                   : corner;
    EXPECT_EQ(at, expected) << c.workArea.width();
  }
  RunDialog(
      [](TPreferences& dialog) {
        // Index 8 is the last of the nine pages. This run ends with Cancel, so the page and the
        // place are remembered without an OK.
        dialog.PageControl->setCurrentIndex(8);
        dialog.move(123, 45);
      },
      false);
  RunDialog(
      [](TPreferences& dialog) {
        // The same main window as in the run before, as the place is forgotten when a new one is
        // made.
        EXPECT_EQ(dialog.PageControl->currentIndex(), 8);
        EXPECT_EQ(dialog.pos(), QPoint(123, 45));
      },
      false);
}

}  // namespace
