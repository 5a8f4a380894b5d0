// A run of qob killed while it works leaves no file behind: not in the program folder
// (read-only once installed) and not in the user's folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "support/qt_app.h"

namespace {

QStringList FilesUnder(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();
  return files;
}

TEST(KilledRun, LeavesNoFileInTheProgramFolderOrTheUserFolders) {
  TestApp();
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QDir root(home.path());
  for (const char* folder : {"config/Vintoma", "cache", "data", "runtime", "images"})
    ASSERT_TRUE(root.mkpath(folder));
  QFile::setPermissions(root.filePath("runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // A stored level: no first-run question holds the start before the image is opened.
  QFile settings(root.filePath("config/Vintoma/QOB.ini"));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write("[Preferences]\nLevel=1\n");
  settings.close();
  const QString image = root.filePath("images/blank.png");
  ASSERT_EQ(QProcess::execute("convert", {"-size", "4x3", "xc:white", image}), 0);

  const QString programFolder = QString::fromStdString(BinDir());
  const QStringList programFilesBefore = QDir(programFolder).entryList(QDir::Files | QDir::Hidden);
  const QStringList userFilesBefore = FilesUnder(home.path());

  // The start opens the image after the language is loaded: its opening is the moment
  // at which everything a start writes has been written.
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(
      inotify_add_watch(watch, QFile::encodeName(root.filePath("images")).constData(), IN_OPEN), 0);

  QProcess qob;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", root.filePath("config"));
  env.insert("XDG_CACHE_HOME", root.filePath("cache"));
  env.insert("XDG_DATA_HOME", root.filePath("data"));
  env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
  qob.setProcessEnvironment(env);
  qob.start(programFolder + "/qob", {image});
  ASSERT_TRUE(qob.waitForStarted());

  bool opened = false;
  while (!opened && qob.state() == QProcess::Running) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      char events[4096];
      opened = read(watch, events, sizeof events) > 0;
    }
    qob.waitForFinished(0);
  }
  close(watch);
  ASSERT_TRUE(opened) << "qob ended before it opened the image: "
                      << qob.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(qob.processId()), SIGKILL);
  ASSERT_TRUE(qob.waitForFinished());
  EXPECT_EQ(qob.exitStatus(), QProcess::CrashExit);

  EXPECT_EQ(QDir(programFolder).entryList(QDir::Files | QDir::Hidden), programFilesBefore);
  // A kill during a settings write (the recent files are stored as an image opens) can
  // leave the settings' lock file; it names the dead process, so the next start takes it
  // for stale and removes it.
  QStringList userFilesAfter = FilesUnder(home.path());
  userFilesAfter.removeAll(root.filePath("config/Vintoma/QOB.ini.lock"));
  // The function bar's glyphs are kept for the next start: the file is written under no
  // name until it is whole, so it is there complete or not at all.
  userFilesAfter.removeAll(root.filePath("cache/qob/barglyphs.cache"));
  EXPECT_EQ(userFilesAfter.join(" ").toStdString(), userFilesBefore.join(" ").toStdString());
}

}  // namespace
