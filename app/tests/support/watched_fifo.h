// Test support: a FIFO for code that must never wait on one. Should a reader still wait
// in its open two seconds later, the FIFO's writing end is opened to set it free, so that
// the test reports the wait instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class WatchedFifo {
 public:
  explicit WatchedFifo(const QString& path)
      : path_(QFile::encodeName(path)),
        made_(::mkfifo(path_.constData(), 0600) == 0),
        watch_([this] { Watch(); }) {}
  ~WatchedFifo() { Stop(); }
  WatchedFifo(const WatchedFifo&) = delete;
  WatchedFifo& operator=(const WatchedFifo&) = delete;

  bool Made() const { return made_; }
  // Ends the watch; whether a reader had to be set free.
  bool ReaderWaited() {
    Stop();
    return waited_;
  }

 private:
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    if (watch_.joinable()) watch_.join();
  }

  void Watch() {
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, std::chrono::seconds(2), [this] { return done_; })) return;
    // A writer's open that does not wait succeeds only while a reader has the FIFO open.
    while (!changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; })) {
      const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        waited_ = true;
        ::close(fd);
        return;
      }
    }
  }

  const QByteArray path_;
  const bool made_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool waited_ = false;
  std::thread watch_;
};
