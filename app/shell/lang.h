// The language: decodes a language file, holds its message table for `Translate`, and
// applies a form's section of the language text to the live widgets.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

class QObject;

class TLang {
 public:
  TLang();
  ~TLang();
  TLang(const TLang&) = delete;
  TLang& operator=(const TLang&) = delete;

  QString tempFile;          // the decoded text on disk; empty before the first load
  QPointer<QObject> target;  // what the entries of the section being applied refer to
};

extern TLang* Lang;
extern QStringList LanguageNames;  // languages found in the program folder
extern QStringList MessageKeys;    // "[Messages]": entry i of one belongs to entry i
extern QStringList MessageTexts;   // of the other

void CreateLanguage();   // Lang = a new language object with empty lists
void DestroyLanguage();  // deletes Lang and its decoded text; Lang becomes null

// A language name is a file name in the program folder, never a path.
bool IsLanguageName(const QString& name);
// The language file of `name` in the program folder, whatever the case of its name.
QString LanguageFilePath(const QString& name);
// Loads a language; on failure reports it and keeps the previous language whole.
bool LoadLanguageFile(TLang& lang, const QString& name);
void ApplySection(TLang& lang, const QString& header);
// The language named by the setting Language, and its "[Translations]".
void LoadLanguage();

// The text of a message key; the key itself when the language lacks it; empty while
// there is no language object.
QString Translate(const QString& key);

// Windows-style message box flags: icon 0x10 stop, 0x20 question, 0x30 exclamation,
// 0x40 information; buttons 0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No.
inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
int ShowMessageByKey(const QString& textKey, const QString& captionKey, int flags);

// Folder scanner callback: adds "English" for ".../ENGLISH.LNG".
void AddLanguageName(const QString& fileName);
