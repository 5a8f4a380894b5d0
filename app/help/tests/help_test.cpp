// Help: the page URL of a help file and context, the file ShowHelp and Contents open (the
// program's or the active effect's), and a page with an anchor for every help context in the
// code and a contents list.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <set>
#include <vector>

#include "help/helpinstall.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"

namespace {

TEST(HelpPageUrl, NamesTheHtmlPageAndTheContextAnchor) {
  struct Case {
    const char* helpFile;
    int context;
    const char* localFile;
    const char* fragment;
  };
  const Case cases[] = {
      {"/opt/t/help/qob.html", 1300, "/opt/t/help/qob.html", "1300"},
      {"/opt/t/ZDL2.HLP", 700, "/opt/t/help/zdl2.html", "700"},  // an effect's help file
      {"/opt/t/zdl.hlp", 100, "/opt/t/help/zdl.html", "100"},
      {"/opt/t/./x/../ZDL4.HLP", 5200, "/opt/t/help/zdl4.html", "5200"},
      // Characters a URL or a shell would read are only part of the path.
      {"/opt/my #1 & 'q'/help/qob.html", 3100, "/opt/my #1 & 'q'/help/qob.html", "3100"},
      {"/opt/t/help/qob.html", 0, "/opt/t/help/qob.html", ""},  // no context: the page's top
  };
  for (const Case& c : cases) {
    const QUrl url = HelpPageUrl(QString::fromUtf8(c.helpFile), c.context);
    EXPECT_TRUE(url.isLocalFile()) << c.helpFile;
    EXPECT_EQ(url.toLocalFile(), QString::fromUtf8(c.localFile)) << c.helpFile;
    EXPECT_EQ(url.fragment(), QString::fromUtf8(c.fragment)) << c.helpFile;
    EXPECT_EQ(url.hasFragment(), c.context != 0) << c.helpFile;
  }
}

TEST(ShowHelp, OpensTheProgramsHelpOrTheActiveEffectsHelp) {
  QTemporaryDir config;
  Program program;
  ASSERT_TRUE(StartProgramState(program, config.path()));
  UnitHub& hub = program.units;
  std::vector<QUrl> opened;
  InstallHelp(program, [&opened](const QUrl& url) { opened.push_back(url); });
  ASSERT_TRUE(hub.Has<op::ShowHelp>());

  hub.Call<op::ShowHelp>(1160);  // no effect host: the program's help file of the language
  hub.Provide<op::CurrentHelpFile>([] { return BuiltProgramDir() + QStringLiteral("ZDL3.HLP"); });
  hub.Call<op::ShowHelp>(2800);
  hub.Provide<op::CurrentHelpFile>(
      [] { return BuiltProgramDir() + QStringLiteral("help/qob.html"); });
  hub.Call<op::ShowHelp>(100);

  ASSERT_EQ(opened.size(), 3U);
  const QString bin = QDir::cleanPath(BuiltProgramDir());
  EXPECT_EQ(opened[0].toLocalFile(), bin + "/help/qob.html");
  EXPECT_EQ(opened[0].fragment(), "1160");
  EXPECT_EQ(opened[1].toLocalFile(), bin + "/help/zdl3.html");
  EXPECT_EQ(opened[1].fragment(), "2800");
  EXPECT_EQ(opened[2].toLocalFile(), bin + "/help/qob.html");
  EXPECT_EQ(opened[2].fragment(), "100");
  for (const QUrl& url : opened)
    EXPECT_TRUE(QFile::exists(url.toLocalFile())) << url.toString().toStdString();
}

TEST(ShowHelp, ContentsOpensTheCurrentHelpFilesContentsList) {
  QTemporaryDir config;
  Program program;
  ASSERT_TRUE(StartProgramState(program, config.path()));
  UnitHub& hub = program.units;
  std::vector<QUrl> opened;
  InstallHelp(program, [&opened](const QUrl& url) { opened.push_back(url); });
  ASSERT_TRUE(hub.RunCommand(Cmd::Contents1));
  hub.Provide<op::CurrentHelpFile>([] { return BuiltProgramDir() + QStringLiteral("ZDL2.HLP"); });
  ASSERT_TRUE(hub.RunCommand(Cmd::Contents1));

  ASSERT_EQ(opened.size(), 2U);
  const QString bin = QDir::cleanPath(BuiltProgramDir());
  EXPECT_EQ(opened[0].toLocalFile(), bin + "/help/qob.html");
  EXPECT_EQ(opened[1].toLocalFile(), bin + "/help/zdl2.html");
  for (const QUrl& url : opened) EXPECT_EQ(url.fragment(), QLatin1String(kHelpContentsAnchor));
}

// Every help page opens with a contents list that links each of its sections, and no page
// speaks of a selection: the program has no tool that makes one.
TEST(HelpPages, EveryPageListsItsSectionsAndNoneSpeaksOfASelection) {
  QTemporaryDir config;
  Program program;
  ASSERT_TRUE(StartProgramState(program, config.path()));
  QDirIterator it(BuiltProgramDir() + QStringLiteral("help"), {"*.html"}, QDir::Files);
  int pages = 0;
  while (it.hasNext()) {
    QFile file(it.next());
    SCOPED_TRACE(file.fileName().toStdString());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    ++pages;
    const qsizetype contents =
        page.indexOf(QStringLiteral("id=\"%1\"").arg(QLatin1String(kHelpContentsAnchor)));
    ASSERT_GE(contents, 0);
    const QString list =
        page.mid(contents, page.indexOf(QStringLiteral("</nav>"), contents) - contents);
    int sections = 0;
    for (const QRegularExpressionMatch& m :
         QRegularExpression(R"re(<section id="(\d+)">)re").globalMatch(page)) {
      ++sections;
      EXPECT_TRUE(list.contains(QStringLiteral("href=\"#%1\"").arg(m.captured(1))))
          << m.captured(1).toStdString();
    }
    EXPECT_GT(sections, 0);
    EXPECT_FALSE(page.contains(QStringLiteral("selection"), Qt::CaseInsensitive));
    EXPECT_FALSE(page.contains(QStringLiteral("is selected"), Qt::CaseInsensitive));
  }
  EXPECT_EQ(pages, 5);
}

// Every help context the program's code names, with where it was found.
std::map<int, QString> ProgramHelpContexts() {
  // Dialog and window constants, tool contexts, contexts set on a widget, and the main
  // menu's table rows ({&TMainForm::File1, "File1", "&File", 1100, ...).
  const QRegularExpression patterns[] = {
      QRegularExpression(R"([hH]elpContext\s*=\s*(\d+)\s*[;,])"),
      QRegularExpression(R"("HelpContext",\s*(\d+)\s*\))"),
      QRegularExpression(R"(\{&TMainForm::\w+,\s*"\w+",\s*"[^"]*",\s*(\d+),)"),
  };
  std::map<int, QString> found;
  QDirIterator it(QString::fromStdString(SourceDir()) + "/app", {"*.cpp", "*.h"}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains("/tests/")) continue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QRegularExpression& pattern : patterns)
      for (const QRegularExpressionMatch& m : pattern.globalMatch(text))
        found.emplace(m.captured(1).toInt(), path);
  }
  found.erase(0);  // a field's default: no help context
  return found;
}

// The help file and context of every effect, from the descriptors' "Help" entries: with a
// comma the context follows it, without one the context is 100.
std::set<std::pair<QString, int>> EffectHelpContexts() {
  const QRegularExpression help(R"(Help=([^\\",]+)(?:,(\d+))?)");
  std::set<std::pair<QString, int>> found;
  QDirIterator it(QString::fromStdString(SourceDir()) + "/plugins", {"*.cpp"}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QRegularExpressionMatch& m : help.globalMatch(QString::fromUtf8(file.readAll())))
      found.emplace(m.captured(1), m.captured(2).isEmpty() ? 100 : m.captured(2).toInt());
  }
  return found;
}

bool PageHasAnchor(const QUrl& url) {
  QFile page(url.toLocalFile());
  if (!page.open(QIODevice::ReadOnly)) return false;
  return page.readAll().contains(QStringLiteral("id=\"%1\"").arg(url.fragment()).toUtf8());
}

TEST(HelpPages, EveryHelpContextOfTheProgramHasItsAnchor) {
  QTemporaryDir config;
  Program program;
  ASSERT_TRUE(StartProgramState(program, config.path()));
  const std::map<int, QString> contexts = ProgramHelpContexts();
  // The walk must see the main window, the menus, the dialogs and the tools.
  for (const int known : {100, 200, 1000, 1100, 1300, 1600, 3100, 3700})
    EXPECT_TRUE(contexts.count(known)) << known;
  const QString programHelp = BuiltProgramDir() + Translate(QStringLiteral("HelpFile"));
  for (const auto& [context, source] : contexts)
    EXPECT_TRUE(PageHasAnchor(HelpPageUrl(programHelp, context)))
        << "help context " << context << " of " << source.toStdString();
}

TEST(HelpPages, EveryEffectHelpContextHasItsAnchor) {
  QTemporaryDir config;
  Program program;
  ASSERT_TRUE(StartProgramState(program, config.path()));
  const std::set<std::pair<QString, int>> contexts = EffectHelpContexts();
  EXPECT_GE(contexts.size(), 80U);  // the walk found the effect libraries' descriptors
  for (const auto& [file, context] : contexts)
    EXPECT_TRUE(PageHasAnchor(HelpPageUrl(BuiltProgramDir() + file, context)))
        << file.toStdString() << "," << context;
}

}  // namespace
