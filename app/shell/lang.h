// The language: decodes a language file, holds its message table for `Translate` (which
// reads the language of the newest program), and applies a form's section of the language
// text to the live widgets.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

class QObject;

class TLang {
 public:
  TLang() = default;
  TLang(const TLang&) = delete;
  TLang& operator=(const TLang&) = delete;

  // Forgets the decoded text, the messages and the language names, as at the first start.
  void Clear();

  // The decoded text, one entry per line; empty before the first load. It stays in
  // memory: an installed program folder is read-only, and a killed run leaves nothing.
  QStringList lines;
  QPointer<QObject> target;  // what the entries of the section being applied refer to
  QStringList names;         // languages found in the program folder
  QStringList messageKeys;   // "[Messages]": entry i of one belongs to entry i
  QStringList messageTexts;  // of the other
};

// Makes a language the message table Translate reads for as long as it lives, the way an
// installed Qt translator serves tr(): the newest one alive is read, and ending it gives the
// table back to the one before. The program holds one for its language.
class ActiveLanguage {
 public:
  explicit ActiveLanguage(const TLang& language);
  ~ActiveLanguage();
  ActiveLanguage(const ActiveLanguage&) = delete;
  ActiveLanguage& operator=(const ActiveLanguage&) = delete;

 private:
  const TLang& language_;
};

// A language name is a file name in the program folder, never a path.
bool IsLanguageName(const QString& name);
// The language file of `name` in folder (the program's, ending in '/'), whatever the case
// of its name.
QString LanguageFilePath(const QString& folder, const QString& name);
// Loads a language from folder; on failure reports it and keeps the previous language whole.
bool LoadLanguageFile(TLang& lang, const QString& folder, const QString& name);
// Applies a section; with onlyForm, only the entries after that form's ">=" line.
void ApplySection(TLang& lang, const QString& header, const QString& onlyForm = {});
// The "[Translations]" entries of a start form created after the language was loaded.
void ApplyLateFormTranslations(TLang& lang, const QString& formName);
// The language of that name (the setting Language) in folder, and its "[Translations]".
void LoadLanguage(TLang& lang, const QString& folder, const QString& name);

// The text of a message key in the active language (see ActiveLanguage); the key itself when
// the language lacks it; empty while no language is active. The one lookup of program state
// that is not handed over as an argument: like Qt's tr(), every text of every widget and
// message box goes through it, and threading the program to each of them would gain nothing.
QString Translate(const QString& key);

// The kinds of message box, by icon and buttons; the values are the stored flags of the
// message table (icon in the high nibble, buttons in the low one).
class QWidget;

enum class MessageKind : int {
  Error = 0x10,          // stop sign, OK
  QuestionYesNo = 0x24,  // question mark, Yes and No
  Warning = 0x30,        // exclamation mark, OK
  WarningYesNo = 0x34,   // exclamation mark, Yes and No
};
inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
// The window a message box opens over: the modal window or the window the user works in
// (a stay-on-top browser or dialog), else the main window once it exists.
QWidget* MessageOwner();
// Shows the texts of two message keys over MessageOwner; the button pressed as IDOK, IDYES ...
int ShowMessageByKey(const QString& textKey, const QString& captionKey, MessageKind kind);
// The same for texts composed by the caller.
int ShowMessageText(const QString& text, const QString& caption, MessageKind kind);

// Folder scanner callback: adds "English" for ".../ENGLISH.LNG" to the language's names.
void AddLanguageName(TLang& lang, const QString& fileName);
