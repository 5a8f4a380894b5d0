// The language object and text lookup (see lang.h).
//
// Letter case: message keys and a dialog's section header are compared exactly;
// "[Messages]", component names and property names are compared with
// Qt::CaseInsensitive (component names are the objectName of Qt objects).
#include "shell/lang.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaProperty>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "shell/langcodec.h"
#include "shell/regularfile.h"

namespace {

// The languages made active, oldest first; Translate reads the last.
std::vector<const TLang*>& ActiveLanguages() {
  // The list holds bare addresses, so the TLang of each entry has to outlive its ActiveLanguage.
  static std::vector<const TLang*> active;
  return active;
}

// A language file can hardly be larger than four bytes per text byte.
constexpr qint64 kMaxLanguageFile = qint64{kMaxLanguageText} * 4 + 1024;

// Delphi-style trimming: every character up to blank counts as white space.
QString Trimmed(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin].unicode() <= ' ') ++begin;
  while (end > begin && text[end - 1].unicode() <= ' ') --end;
  return text.mid(begin, end - begin);
}

// Leaves leading blanks alone: ApplySection uses it on values, so "Caption=  Go " keeps the two
// blanks before Go and loses the one after.
QString TrimmedRight(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && QStringView(u" \t\r\n\v\f").contains(text[end - 1])) --end;
  return text.left(end);
}

// A language file writes @ for a blank that trimming would take. ParseMessages trims first and
// replaces after, so "Key=@ok@" yields " ok "; no value can show a literal @.
QString Unblank(QString value) { return value.replace(QLatin1Char('@'), QLatin1Char(' ')); }

// Cuts the bytes before decoding them, which UTF-8 allows because a newline byte never occurs
// inside a longer sequence. One trailing carriage return goes as well, so both kinds of line end
// work.
QStringList SplitLines(const QByteArray& text) {
  QStringList lines;
  for (QByteArray& line : text.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    lines.append(QString::fromUtf8(line));
  }
  return lines;
}

// Keys and texts are appended in pairs, which keeps their indexes equal for Translate. Reading
// stops at the next line that starts with a bracket; without a "[Messages]" header i steps past
// the end and both lists stay as they were.
void ParseMessages(const QStringList& lines, QStringList& keys, QStringList& texts) {
  qsizetype i = 0;
  while (i < lines.size() &&
         Trimmed(lines[i]).compare(QLatin1String("[MESSAGES]"), Qt::CaseInsensitive) != 0)
    ++i;
  for (++i; i < lines.size(); ++i) {
    const QString line = Trimmed(lines[i]);
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1Char('['))) break;
    if (line.startsWith(QLatin1Char(';'))) continue;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // Only the first equals sign divides, so "Ratio=a=b" gives the key "Ratio" and the text "a=b".
    // A line without one is kept whole as a text under an empty key.
    keys.append(equals < 0 ? QString() : Trimmed(line.left(equals)));
    texts.append(Unblank(equals < 0 ? line : Trimmed(line.mid(equals + 1))));
  }
}

std::optional<QByteArray> ReadLanguageText(const QString& path) {
  const std::optional<QByteArray> file = ReadRegularFile(path, kMaxLanguageFile + 1);
  if (!file || file->size() > kMaxLanguageFile) return std::nullopt;
  const QByteArray& bytes = *file;
  const auto text = DecodeLanguageFile(std::span(
      reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
  if (!text) return std::nullopt;
  return QByteArray(text->data(), static_cast<qsizetype>(text->size()));
}

// Sees only top-level widgets that exist now. For a form not yet created it gives null, and the
// entries meant for it then change nothing; ApplyLateFormTranslations can apply them later.
QObject* FindApplicationComponent(const QString& name) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName().compare(name, Qt::CaseInsensitive) == 0) return widget;
  return nullptr;
}

// findChildren searches at every depth, so a key may name a nested widget without its parents. A
// null owner gives null, which lets ApplyEntry walk on after a step that was not found.
QObject* FindChildByName(QObject* owner, const QString& name) {
  if (!owner) return nullptr;
  for (QObject* child : owner->findChildren<QObject*>())
    if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
  return nullptr;
}

// The bar may end an item or separate two: "One|Two|" and "One|Two" both give two items, and an
// empty text gives none. An empty item at the end needs a bar of its own, as in "One||".
QStringList SplitItems(const QString& text) {
  QStringList lines = text.split(QLatin1Char('|'));
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Qt properties of the class library's property names; other names are looked up as
// Qt properties of their own.
QMetaProperty FindProperty(const QObject* object, const QString& name) {
  // The order within an entry matters: every QWidget has a windowTitle, so trying it before text
  // would send a button's caption to a title nobody sees.
  static const struct {
    const char* name;
    std::initializer_list<const char*> qtNames;
  } kAliases[] = {{"Caption", {"text", "title", "windowTitle"}},
                  {"Hint", {"toolTip"}},
                  {"Text", {"text"}},
                  {"Items", {"items"}}};
  const QMetaObject* meta = object->metaObject();
  for (const auto& alias : kAliases) {
    if (name.compare(QLatin1String(alias.name), Qt::CaseInsensitive) != 0) continue;
    for (const char* qtName : alias.qtNames) {
      const int index = meta->indexOfProperty(qtName);
      if (index >= 0) return meta->property(index);
    }
    return {};
  }
  for (int i = 0; i < meta->propertyCount(); ++i)
    if (name.compare(QLatin1String(meta->property(i).name()), Qt::CaseInsensitive) == 0)
      return meta->property(i);
  return {};
}

void SetPropertyText(QObject* component, const QString& property, const QString& text) {
  if (property.compare(QLatin1String("Items"), Qt::CaseInsensitive) == 0) {
    if (auto* combo = qobject_cast<QComboBox*>(component)) {
      combo->clear();
      combo->addItems(SplitItems(text));
      combo->setCurrentIndex(0);
      return;
    }
    if (auto* list = qobject_cast<QListWidget*>(component)) {
      // Read before clear(), which resets the current row to -1.
      const int row = list->currentRow();
      list->clear();
      list->addItems(SplitItems(text));
      list->setCurrentRow(row);
      return;
    }
  }
  const QMetaProperty target = FindProperty(component, property);
  if (!target.isValid() || !target.isWritable()) return;
  // The property's own type decides the conversion. An int property takes whole decimal numbers
  // only: "12" is written, "12px" leaves the old value.
  switch (target.metaType().id()) {
    case QMetaType::QString:
      target.write(component, text);
      break;
    case QMetaType::Int: {
      bool ok = false;
      const int value = text.toInt(&ok, 10);
      if (ok) target.write(component, value);
      break;
    }
    case QMetaType::QStringList:
      target.write(component, SplitItems(text));
      break;
    default:  // no list for properties that cannot hold one
      break;
  }
}

void ApplyEntry(TLang& lang, const QString& key, const QString& value) {
  if (key.startsWith(QLatin1Char('>'))) {
    lang.target = FindApplicationComponent(value);
    return;
  }
  QObject* component = lang.target;
  QString property = key;
  // With the target MainForm, "Panel1.OkBtn.Caption" takes Caption off as the property, then looks
  // for Panel1 in the form and OkBtn in Panel1. A key without a dot is a property of the target
  // itself.
  if (key.contains(QLatin1Char('.'))) {
    QStringList steps = key.split(QLatin1Char('.'));
    for (QString& step : steps) step = Trimmed(step);
    property = steps.takeLast();
    for (const QString& step : steps) component = FindChildByName(component, step);
  }
  const QString text = Unblank(value);
  // An empty value keeps the text the widget has; "@" sets a single blank.
  if (component && !text.isEmpty()) SetPropertyText(component, property, text);
}

}  // namespace

void TLang::Clear() {
  lines.clear();
  target = nullptr;
  names.clear();
  messageKeys.clear();
  messageTexts.clear();
}

ActiveLanguage::ActiveLanguage(const TLang& language) : language_(language) {
  ActiveLanguages().push_back(&language_);
}

ActiveLanguage::~ActiveLanguage() {
  std::vector<const TLang*>& active = ActiveLanguages();
  // Found by address instead of popped, so languages may end in another order than they began.
  active.erase(std::find(active.begin(), active.end(), &language_));
}

bool IsLanguageName(const QString& name) {
  return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
         name != QLatin1String("..") && name != QLatin1String(".");
}

QString LanguageFilePath(const QString& folder, const QString& name) {
  const QString fileName = name + QStringLiteral(".lng");
  const QString exact = folder + fileName;
  if (QFile::exists(exact)) return exact;
  const QDir dir(folder);
  for (const QString& entry : dir.entryList(QDir::Files))
    if (entry.compare(fileName, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  return exact;
}

// lang is changed only after the text is decoded, so a bad name, an unreadable file or a malformed
// one leaves it as it was, and the message itself is still looked up in the language now active.
bool LoadLanguageFile(TLang& lang, const QString& folder, const QString& name) {
  const auto text =
      !IsLanguageName(name) ? std::nullopt : ReadLanguageText(LanguageFilePath(folder, name));
  if (!text) {
    ShowMessageByKey(QStringLiteral("Can't Load Language File"), QStringLiteral("Error"),
                     MessageKind::Warning);
    return false;
  }
  lang.lines = SplitLines(*text);
  lang.messageKeys.clear();
  lang.messageTexts.clear();
  ParseMessages(lang.lines, lang.messageKeys, lang.messageTexts);
  return true;
}

void ApplySection(TLang& lang, const QString& header, const QString& onlyForm) {
  const QStringList& lines = lang.lines;
  qsizetype i = 0;
  while (i < lines.size() && Trimmed(lines[i]) != header) ++i;
  if (i == lines.size()) return;
  // "[MainForm]" starts with the widget MainForm as target. When no widget has the section's name,
  // the target is null and entries have no effect until a ">" line sets one.
  lang.target = FindApplicationComponent(header.mid(1, header.size() - 2));
  bool skipping = false;  // in the entries of a form other than onlyForm
  for (++i; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.startsWith(QLatin1Char('['))) break;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (line.startsWith(QLatin1Char(';')) || equals < 0) continue;
    if (equals == 0) break;  // an empty key ends the section
    const QString value = TrimmedRight(line.mid(equals + 1));
    // With onlyForm "AboutForm", the line ">=MainForm" turns skipping on and is not passed on;
    // ">=AboutForm" turns it off and goes to ApplyEntry as the new target.
    if (!onlyForm.isEmpty() && line.startsWith(QLatin1Char('>')))
      skipping = value.compare(onlyForm, Qt::CaseInsensitive) != 0;
    if (!skipping) ApplyEntry(lang, line.left(equals), value);
  }
}

void ApplyLateFormTranslations(TLang& lang, const QString& formName) {
  ApplySection(lang, QStringLiteral("[Translations]"), formName);
}

// An empty name is no error: the widgets keep their texts and no message appears. The section is
// applied only after a successful load.
void LoadLanguage(TLang& lang, const QString& folder, const QString& name) {
  if (name.isEmpty()) return;
  if (LoadLanguageFile(lang, folder, name)) ApplySection(lang, QStringLiteral("[Translations]"));
}

QString Translate(const QString& key) {
  if (ActiveLanguages().empty()) return {};
  const TLang& lang = *ActiveLanguages().back();
  // A linear, exact search; of duplicate keys the first in the file wins.
  const qsizetype index = lang.messageKeys.indexOf(key);
  return index < 0 ? key : lang.messageTexts[index];
}

QWidget* MessageOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return qobject_cast<QWidget*>(FindApplicationComponent(QStringLiteral("MainForm")));
}

int ShowMessageByKey(const QString& textKey, const QString& captionKey, MessageKind kind) {
  return ShowMessageText(Translate(textKey), Translate(captionKey), kind);
}

int ShowMessageText(const QString& text, const QString& caption, MessageKind kind) {
  static const struct {
    QMessageBox::StandardButton button;
    int result;
  } kResults[] = {{QMessageBox::Ok, IDOK},
                  {QMessageBox::Cancel, IDCANCEL},
                  {QMessageBox::Yes, IDYES},
                  {QMessageBox::No, IDNO}};

  // These starting values are those of Warning, so its case has nothing to set; a new kind without
  // a case would show as one.
  QMessageBox::Icon icon = QMessageBox::Warning;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  switch (kind) {
    case MessageKind::Error:
      icon = QMessageBox::Critical;
      break;
    case MessageKind::QuestionYesNo:
      icon = QMessageBox::Question;
      buttons = QMessageBox::Yes | QMessageBox::No;
      break;
    case MessageKind::Warning:
      break;
    case MessageKind::WarningYesNo:
      buttons = QMessageBox::Yes | QMessageBox::No;
      break;
  }
  QMessageBox box(icon, caption, text, buttons, MessageOwner());
  const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
  for (const auto& entry : kResults)
    if (entry.button == clicked) return entry.result;
  return IDCANCEL;
}

// completeBaseName drops only the last extension, so "PT.BR.LNG" becomes "Pt.br". Names are added
// without a check for duplicates.
void AddLanguageName(TLang& lang, const QString& fileName) {
  QString name = QFileInfo(fileName).completeBaseName().toLower();
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  lang.names.append(name);
}
