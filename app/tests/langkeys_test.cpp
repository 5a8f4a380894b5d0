// Every message key the program's sources pass literally to Translate or
// ShowMessageByKey is defined in the English language file the build makes.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "shell/lang.h"
#include "shell/program.h"
#include "support/qt_app.h"
#include "support/program_setup.h"

namespace {

// A string literal, plain or wrapped in QStringLiteral / QLatin1String.
const QString kLiteral =
    QStringLiteral(R"re((?:QStringLiteral\(|QLatin1String\()?\s*u?"((?:[^"\\]|\\.)*)"\s*\)?)re");

QSet<QString> KeysUsedInSources() {
  const QRegularExpression translate(QStringLiteral(R"(\bTranslate\s*\(\s*)") + kLiteral);
  // Both arguments must be literals for a call to match, and kLiteral brings one capture group
  // each time, so group 1 is the first key and group 2 the second. A call with a computed argument
  // is passed over.
  const QRegularExpression message(QStringLiteral(R"(\bShowMessageByKey\s*\(\s*)") + kLiteral +
                                   QStringLiteral(R"(\s*,\s*)") + kLiteral);
  QSet<QString> keys;
  const QString root = QString::fromStdString(SourceDir());
  for (const char* part : {"app", "comps", "platform"}) {
    QDirIterator it(root + "/" + part, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // Test code may pass keys that no language file has to define, so its folders stay out of
      // the scan.
      if (path.contains("/tests/")) continue;
      QFile file(path);
      // An unreadable file adds no keys and raises no failure here; the check for a known key in
      // the test below catches a scan that found nothing.
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString source = QString::fromUtf8(file.readAll());
      for (const auto& m : translate.globalMatch(source)) keys.insert(m.captured(1));
      for (const auto& m : message.globalMatch(source))
        keys.insert(m.captured(1)), keys.insert(m.captured(2));
    }
  }
  return keys;
}

TEST(LanguageKeys, EnglishDefinesEveryKeyTheSourcesUse) {
  TestApp();
  MessageBoxResponder responder;
  Program program;
  // Fatal on purpose: with no language loaded, the loop below would report every key as missing
  // and hide the real cause.
  ASSERT_TRUE(LoadLanguageFile(program.language, BuiltProgramDir(), "English"));
  const QSet<QString> keys = KeysUsedInSources();
  EXPECT_TRUE(keys.contains("Can't Load Language File"));  // the scan itself works
  for (const QString& key : keys)
    EXPECT_TRUE(program.language.messageKeys.contains(key)) << key.toStdString();
}

}  // namespace
