// The language object: loading language files made by lngpack, the message table and
// Translate, failures that keep the previous language, and sections applied to widgets.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "support/qt_app.h"
#include "support/watched_fifo.h"

namespace {

// The theme icons and windows the tests make need the application to end inside main().
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Runs the language code on real files: a test writes a source text, packs it with lngpack into
// its own temporary folder, loads the result into its own program and then checks Translate, the
// widgets or the message boxes. Translate and the message functions take no language argument;
// they use the newest living Program, which here is the fixture's. Widgets are likewise found by
// object name, so a test that applies sections creates its Forms before the call.
class LangTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(folder_.isValid());
  }

  TLang& lang() { return program_->language; }
  // The program folder the language files are read from, ending in '/'.
  QString Dir() const { return folder_.path() + QLatin1Char('/'); }

  // Writes <Dir()><file>.lng from `text` with the build's lngpack.
  void MakeLanguage(const QString& file, const QByteArray& text) {
    QFile source(Dir() + file + QStringLiteral(".txt"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(text);
    // Closing writes out the buffered text before lngpack, a separate process, reads the file.
    source.close();
    const int status =
        QProcess::execute(QString::fromStdString(BinDir() + "/lngpack"),
                          {source.fileName(), Dir() + file + QStringLiteral(".lng")});
    // Also catches a packer that could not be started or crashed, as execute() then returns a
    // negative value. A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(status, 0);
  }

  // Takes the full file name with its extension and skips lngpack, so that malformed files can be
  // made.
  void WriteRaw(const QString& file, const QByteArray& bytes) {
    QFile out(Dir() + file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }

  QTemporaryDir folder_;
  // Optional so that a test can end the program early. Declared after the folder, it is destroyed
  // before the folder is deleted.
  std::optional<Program> program_{std::in_place};
};

// Mixes both line endings and one line for each parsing rule. '@' stands for a space, '|'
// separates items, ';' starts a comment and '>=' names the form that the following lines address.
// Several lines must have no effect: the second Hello, "Caption " with a space before '=', the
// value "twelve", the empty caption, enabled=0 and the component that does not exist. Changing a
// line here changes what several tests expect.
const QByteArray kText =
    "; test language\r\n"
    "[messages]\r\n"
    "  Hello =  Hello@there  \r\n"
    "Hello=second definition\n"
    ";Skipped=comment\n"
    "\n"
    "no equals sign\n"
    "Can't Load Language File=Loading failed\n"
    "Error=Trouble\n"
    "[Translations]\n"
    ">=TestForm\n"
    "Label1.Caption=From@translations\n"
    "[TestForm]\n"
    "Caption=Test@Dialog\n"
    "Label1.Caption=Hello@World\n"
    "OkBtn.Hint=Press me\n"
    " group . check . caption=Tick\n"
    "Combo.Items=One|Two|Three\n"
    "List.Items=One|\n"
    "Caption =Skipped\n"
    "Spin.value=12\n"
    "Spin.value=twelve\n"
    "Label2.Caption=  leading kept\t \n"
    "Label2.Caption=\n"
    "Label2.enabled=0\n"
    "Missing.Caption=nowhere\n"
    ";Label1.Caption=comment\n"
    ">=OtherForm\n"
    "Caption=Other\n"
    "[testform]\n"
    "Caption=lower-case section\n";

// The widget tree the sections are applied to.
struct Forms {
  Forms() {
    form.setObjectName("TestForm");
    other.setObjectName("OtherForm");
    // The check button is left out because it belongs to the group; its entry has to go through
    // both names, group and then check.
    for (auto* w : std::initializer_list<QWidget*>{label1, label2, ok, group, combo, list, spin})
      w->setParent(&form);
    label1->setObjectName("Label1");
    label2->setObjectName("Label2");
    ok->setObjectName("OkBtn");
    group->setObjectName("Group");
    check->setObjectName("Check");
    combo->setObjectName("Combo");
    list->setObjectName("List");
    spin->setObjectName("Spin");
    spin->setRange(0, 100);
    // Two items with a selected row, so the test can see that the old items are replaced and that
    // a row is still selected afterwards.
    list->addItems({"a", "b"});
    list->setCurrentRow(0);
  }
  // Both forms live on the stack and have no parent. The widgets created below become children of
  // the first, which deletes them.
  QDialog form, other;
  QLabel* label1 = new QLabel("label1");
  QLabel* label2 = new QLabel("label2");
  QPushButton* ok = new QPushButton("ok");
  QGroupBox* group = new QGroupBox("group");
  // Needs the group to exist already: members are initialised in the order of their declaration.
  QPushButton* check = new QPushButton("check", group);
  QComboBox* combo = new QComboBox;
  QListWidget* list = new QListWidget;
  QSpinBox* spin = new QSpinBox;
};

TEST(Translate, ReadsTheLanguageOfTheNewestProgramAndGivesItBackWhenItEnds) {
  EXPECT_EQ(Translate("Err"), QString());  // no program, no language: empty text
  {
    auto older = std::make_unique<Program>();
    // The two lists run in parallel: the text at an index belongs to the key at the same index.
    older->language.messageKeys = {"Err"};
    older->language.messageTexts = {"Fehler"};
    EXPECT_EQ(Translate("Err"), QString("Fehler"));
    {
      Program newer;  // a fresh, empty language: keys come back as themselves
      EXPECT_EQ(Translate("Err"), QString("Err"));
    }
    EXPECT_EQ(Translate("Err"), QString("Fehler"));
    Program newest;
    newest.language.messageKeys = {"Err"};
    newest.language.messageTexts = {"Erreur"};
    // Ends the programs out of their order of creation. The newest must stay current now, and its
    // own end must not bring back the older one, which is already gone.
    older.reset();  // the older one ending leaves the newest in place
    EXPECT_EQ(Translate("Err"), QString("Erreur"));
  }
  EXPECT_EQ(Translate("Err"), QString());
}

TEST_F(LangTest, MessageTable) {
  MakeLanguage("Test", kText);
  // Taken after packing, so it already holds the .txt and .lng files and any difference later
  // comes from loading.
  const QStringList filesBefore = QDir(Dir()).entryList(QDir::Files | QDir::Hidden);
  ASSERT_TRUE(LoadLanguageFile(lang(), Dir(), "Test"));
  EXPECT_EQ(Translate("Hello"), QString("Hello there"));  // first definition wins
  EXPECT_EQ(Translate("hello"), QString("hello"));        // keys match exactly
  // A line without '=' is stored under the empty key, with the whole line as its text.
  EXPECT_EQ(Translate(""), QString("no equals sign"));
  EXPECT_EQ(Translate(";Skipped"), QString(";Skipped"));
  EXPECT_EQ(Translate("Label1.Caption"), QString("Label1.Caption"));  // another section
  // The decoded text stays in memory: nothing is written beside the language files.
  EXPECT_TRUE(lang().lines.contains("[messages]"));
  EXPECT_EQ(QDir(Dir()).entryList(QDir::Files | QDir::Hidden), filesBefore);
  // With no program left the answer is an empty text, whereas a living program without the key
  // would return the key itself.
  program_.reset();  // its message table goes with it
  EXPECT_EQ(Translate("Hello"), QString());
}

TEST_F(LangTest, ApplySectionFollowsTheEntryRules) {
  Forms forms;
  MakeLanguage("Test", kText);
  ASSERT_TRUE(LoadLanguageFile(lang(), Dir(), "Test"));
  ApplySection(lang(), "[TestForm]");
  // The later line "Caption =Skipped" would have replaced this title if the space before '=' were
  // ignored.
  EXPECT_EQ(forms.form.windowTitle(), QString("Test Dialog"));
  EXPECT_EQ(forms.label1->text(), QString("Hello World"));
  EXPECT_EQ(forms.ok->toolTip(), QString("Press me"));
  EXPECT_EQ(forms.check->text(), QString("Tick"));
  EXPECT_EQ(forms.combo->count(), 3);
  EXPECT_EQ(forms.combo->itemText(2), QString("Three"));
  EXPECT_EQ(forms.combo->currentIndex(), 0);
  // "One|" gives one item: the trailing separator adds no empty one.
  ASSERT_EQ(forms.list->count(), 1);
  EXPECT_EQ(forms.list->item(0)->text(), QString("One"));
  EXPECT_EQ(forms.list->currentRow(), 0);
  EXPECT_EQ(forms.spin->value(), 12);
  // Leading spaces stay while the trailing tab and space go, and the empty caption that follows in
  // the section does not clear the text.
  EXPECT_EQ(forms.label2->text(), QString("  leading kept"));
  EXPECT_TRUE(forms.label2->isEnabled());
  // The section is named after TestForm, but its '>=OtherForm' line redirects the entries after
  // it.
  EXPECT_EQ(forms.other.windowTitle(), QString("Other"));

  ApplySection(lang(), "[testform]");  // section headers match exactly: only this one
  EXPECT_EQ(forms.form.windowTitle(), QString("lower-case section"));
  // A marker title: it would change if an unknown section fell back to some other one.
  forms.form.setWindowTitle("unchanged");
  ApplySection(lang(), "[Nothing]");
  EXPECT_EQ(forms.form.windowTitle(), QString("unchanged"));
}

TEST_F(LangTest, LoadLanguageAppliesTranslationsThroughTargetLines) {
  Forms forms;
  MakeLanguage("Test", kText);
  LoadLanguage(lang(), Dir(), "Test");
  EXPECT_EQ(forms.label1->text(), QString("From translations"));
  EXPECT_EQ(forms.form.windowTitle(), QString());  // "[TestForm]" is not applied
}

TEST_F(LangTest, FailedLoadsReportAndKeepThePreviousLanguage) {
  MakeLanguage("Test", kText);
  ASSERT_TRUE(LoadLanguageFile(lang(), Dir(), "Test"));
  const QStringList decoded = lang().lines;
  // The explicit size is needed because the text holds zero bytes, at which the constructor would
  // otherwise stop. In the cases below the literals are split before "ab" because a and b are hex
  // digits and would be read as part of the \x02 escape.
  QByteArray tenBytes("\x0A\0\0\0", 4);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"Empty", QByteArray()},
      {"Truncated", tenBytes + QByteArray("\x01\x02"
                                          "ab",
                                          4)},
      {"HugeLength", QByteArray("\xFF\xFF\xFF\x7F\x01\x02"
                                "ab\x55",
                                9)},
      {"TooManyTables", tenBytes + QByteArray(1, 1) + QByteArray(80, 1)},
  };
  for (const auto& c : cases) {
    WriteRaw(QString(c.name) + ".lng", c.bytes);
    // Must exist before the load, which shows its failure in a message box that would otherwise
    // wait for a user.
    MessageBoxResponder responder;
    EXPECT_FALSE(LoadLanguageFile(lang(), Dir(), c.name)) << c.name;
    ASSERT_EQ(responder.shown().size(), 1u) << c.name;
    // Text and caption come from the messages of the language loaded before, so that language must
    // still be in place while the failure is reported.
    EXPECT_EQ(responder.shown()[0].text, QString("Loading failed"));
    EXPECT_EQ(responder.shown()[0].caption, QString("Trouble"));
    EXPECT_EQ(responder.shown()[0].icon, QMessageBox::Warning);
  }
  // 64 MiB of one repeated byte in six bytes, and a FIFO or a folder in the file's place.
  WriteRaw("Repeated.lng", QByteArray("\x00\x00\x00\x04\x00\x0A", 6));
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open in the
  // loader would hang here; ReaderWaited() below tells whether that happened.
  WatchedFifo fifo(Dir() + "Fifo.lng");
  ASSERT_TRUE(fifo.Made());
  ASSERT_TRUE(QDir(Dir()).mkdir("Folder.lng"));
  for (const char* name : {"Missing", "../Test", "/etc/passwd", "Repeated", "Fifo", "Folder"}) {
    MessageBoxResponder responder;
    EXPECT_FALSE(LoadLanguageFile(lang(), Dir(), name)) << name;
    EXPECT_EQ(responder.shown().size(), 1u) << name;
  }
  EXPECT_FALSE(fifo.ReaderWaited()) << "the language file's open waited for a writer";
  EXPECT_EQ(lang().lines, decoded);
  EXPECT_EQ(Translate("Hello"), QString("Hello there"));
}

TEST_F(LangTest, LanguageFileNamesIgnoreCase) {
  // The header is capitalised here and lower-case in kText, and the message table is read from
  // both, unlike the sections of ApplySection, which match exactly.
  MakeLanguage("GERMAN", "[Messages]\nErr=Fehler\n");
  ASSERT_TRUE(LoadLanguageFile(lang(), Dir(), "German"));
  EXPECT_EQ(Translate("Err"), QString("Fehler"));
  AddLanguageName(lang(), Dir() + "GERMAN.LNG");
  AddLanguageName(lang(), "english.lng");
  // A listed name loses its folder and extension and gets one capital followed by small letters,
  // so GERMAN.LNG becomes German.
  EXPECT_EQ(lang().names, QStringList({"German", "English"}));
}

TEST_F(LangTest, ShowMessageByKeyFlags) {
  MakeLanguage("Test", kText);
  ASSERT_TRUE(LoadLanguageFile(lang(), Dir(), "Test"));
  const struct {
    MessageKind kind;
    QMessageBox::StandardButton answer;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    int result;
  } cases[] = {
      {MessageKind::Warning, QMessageBox::Ok, QMessageBox::Warning, QMessageBox::Ok, IDOK},
      {MessageKind::WarningYesNo, QMessageBox::No, QMessageBox::Warning,
       QMessageBox::Yes | QMessageBox::No, IDNO},
      {MessageKind::QuestionYesNo, QMessageBox::Yes, QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No, IDYES},
      {MessageKind::Error, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok, IDOK},
  };
  for (const auto& c : cases) {
    MessageBoxResponder responder(c.answer);
    // Hello has an entry and is translated; Undefined has none, so the key itself becomes the
    // caption. The result is the ID of the button the responder pressed.
    EXPECT_EQ(ShowMessageByKey("Hello", "Undefined", c.kind), c.result) << static_cast<int>(c.kind);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].text, QString("Hello there"));
    EXPECT_EQ(responder.shown()[0].caption, QString("Undefined"));
    EXPECT_EQ(responder.shown()[0].icon, c.icon);
    EXPECT_EQ(responder.shown()[0].buttons, c.buttons);
  }
}

// A message opens over the window the user works in: a stay-on-top browser or dialog that
// is open, else the active window, else the main window.
TEST_F(LangTest, MessagesOpenOverTheWindowInUse) {
  QWidget mainWindow;
  mainWindow.setObjectName("MainForm");
  mainWindow.show();
  // Declared after its parent, so it is destroyed first; in the other order the parent would try
  // to delete an object on the stack.
  QDialog browser(&mainWindow, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  browser.setModal(true);
  browser.show();
  {
    // Each responder lives in its own block, so its list holds only the box shown there.
    MessageBoxResponder responder(QMessageBox::Yes);
    EXPECT_EQ(ShowMessageText("Replace?", "Warn", MessageKind::QuestionYesNo), IDYES);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].owner, &browser);
  }
  // The dialog still exists but is hidden, so it no longer counts and the main window becomes the
  // owner.
  browser.hide();
  {
    MessageBoxResponder responder;
    ShowMessageText("Note", "Info", MessageKind::Warning);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].owner, &mainWindow);
  }
}

}  // namespace
