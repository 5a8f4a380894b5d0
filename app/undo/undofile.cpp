// Undo files: private folder, exclusive names, header and rows.
#include "undo/undofile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "document/p_udbuf.h"
#include "shell/settings.h"

using rasterkit::Buffer;
using rasterkit::Intersection;
using rasterkit::kMaxImagePixels;
using rasterkit::kMaxImageSide;
using rasterkit::Pair;
using rasterkit::Rect;

namespace {

using Header = std::array<unsigned char, kUndoHeaderSize>;

// The slash lets callers append a bare name, and makes "/tmp/u" and "/tmp/u/" compare equal. An
// empty folder would turn into "/", which is why Current() tests UndoDir for emptiness first.
QString WithSeparator(QString folder) {
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// A folder of ours that only we can enter, not a link someone put in its place.
bool IsPrivateFolder(const QString& folder) {
  struct stat info {};
  if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) return false;
  // Mode 0700 passes, while 0750 fails, since 0750 & 077 leaves 050.
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Owns one descriptor and closes it at the end of the scope. A negative value stands for a failed
// open and is left alone; copying is barred because two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The mode bits matter only when flags contain O_CREAT. A link as the last path component makes
// the open fail, and O_CLOEXEC keeps the descriptor out of programs started by exec.
int OpenFile(const QString& name, int flags) {
  return ::open(QFile::encodeName(name).constData(), flags | O_NOFOLLOW | O_CLOEXEC,
                S_IRUSR | S_IWUSR);
}

// Stores the lowest byte first whatever the machine's byte order: 300 (0x12C) becomes 2C 01 00 00.
void Put32(Header& header, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) header[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Collects the bytes unsigned, so that shifting the top byte never touches a sign bit. FF FF FF FF
// comes back as -1, hence the tests for negative sizes in OpenStored.
int32_t Get32(const Header& header, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{header[at + i]} << (8 * i);
  return static_cast<int32_t>(value);
}

Header MakeHeader(const UDBuffer& source, int32_t width, int32_t height) {
  Header header{};
  Put32(header, 0, static_cast<uint32_t>(width));
  Put32(header, 4, static_cast<uint32_t>(height));
  Put32(header, 8, source.neverSaved ? 1 : 0);
  Put32(header, 12, static_cast<uint32_t>(source.changeCount));
  // At most 259 bytes fill offsets 16 to 274, so the zeroed byte at 275 always ends the name
  // before the next field at 276. The cut counts encoded bytes, not characters.
  const QByteArray name = QFile::encodeName(source.fileName).left(259);
  std::memcpy(&header[16], name.constData(), static_cast<size_t>(name.size()));
  Put32(header, 276, static_cast<uint32_t>(source.imageIndex));
  Put32(header, 280, static_cast<uint32_t>(source.selLeft));
  Put32(header, 284, static_cast<uint32_t>(source.selRight));
  Put32(header, 288, static_cast<uint32_t>(source.selTop));
  Put32(header, 292, static_cast<uint32_t>(source.selBottom));
  return header;
}

// Reads at an explicit offset, without moving the descriptor's position, and goes on after short
// reads and interrupting signals. End of file before the last byte counts as failure, and data may
// then be partly filled.
bool ReadFully(int fd, void* data, size_t bytes, off_t at) {
  auto* to = static_cast<char*>(data);
  while (bytes > 0) {
    const ssize_t got = ::pread(fd, to, bytes, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    at += got;
    bytes -= static_cast<size_t>(got);
  }
  return true;
}

// An undo file opened for reading whose header promises no more than the file holds.
struct StoredFile {
  int fd = -1;
  Header header{};
  int32_t width = 0, height = 0;
};

bool OpenStored(const Descriptor& fd, StoredFile& file) {
  if (fd.get() < 0) return false;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (!ReadFully(fd.get(), file.header.data(), file.header.size(), 0)) return false;
  // Borrowed, not owned: the Descriptor must outlive file.
  file.fd = fd.get();
  file.width = Get32(file.header, 0);
  file.height = Get32(file.header, 4);
  // The sides are checked before their product, which is taken in 64 bits. Zero sides pass, as a
  // step without pixels is stored as a bare header.
  if (file.width < 0 || file.height < 0 || file.width > kMaxImageSide ||
      file.height > kMaxImageSide || int64_t{file.width} * file.height > kMaxImagePixels)
    return false;
  // A 100 x 50 file needs at least 296 + 20000 = 20296 bytes; a longer one is accepted too.
  return info.st_size >= kUndoHeaderSize + int64_t{file.width} * file.height * 4;
}

// With width 100, row 2 and column 5 lie at 296 + (200 + 5) * 4 = 1116. The 64-bit product keeps
// large images from overflowing.
off_t RowOffset(const StoredFile& file, int32_t row, int32_t column) {
  return static_cast<off_t>(kUndoHeaderSize + (int64_t{row} * file.width + column) * 4);
}

// Writes a header and rows through a buffered stream; any short write removes the file.
class RowWriter {
 public:
  explicit RowWriter(const QString& fileName) : name_(fileName) {
    // Without O_CREAT the file must exist already; CreateUniqueFile has made it, and its old
    // content is cut off here.
    const int fd = OpenFile(fileName, O_WRONLY | O_TRUNC);
    stream_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    // fdopen takes over the descriptor only when it succeeds.
    if (fd >= 0 && stream_ == nullptr) ::close(fd);
  }
  // Only closes the stream. Removing a failed file is left to Finish(), so each use has to end
  // with that call.
  ~RowWriter() {
    if (stream_ != nullptr) ::fclose(stream_);
  }
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  // Failure sticks: once a write fails or the stream is missing, later calls write nothing and
  // return false.
  bool Write(const void* data, size_t bytes) {
    ok_ = ok_ && stream_ != nullptr && std::fwrite(data, 1, bytes, stream_) == bytes;
    return ok_;
  }
  // Lets a caller whose input failed have Finish() discard the output, even though the writes
  // themselves went well.
  void Fail() { ok_ = false; }
  // Closes the file; on any failure removes it.
  bool Finish() {
    // fclose flushes the buffer, so a full disk may show up only here. The stream is cleared
    // afterwards to keep the destructor from closing it again.
    if (stream_ != nullptr && ::fclose(stream_) != 0) ok_ = false;
    stream_ = nullptr;
    if (!ok_) QFile::remove(name_);
    return ok_;
  }

 private:
  QString name_;
  std::FILE* stream_ = nullptr;
  bool ok_ = true;
};

}  // namespace

UndoFolders::~UndoFolders() {
  for (const QString& folder : made_) ::rmdir(QFile::encodeName(folder).constData());
}

QString UndoFolders::Current() {
  if (settings_.UndoDir.isEmpty()) return QString();
  const QString undoDir = WithSeparator(settings_.UndoDir);
  // The folder is checked again on each call, since it may have been deleted or had its mode
  // changed during the run; a new one is then made.
  if (!current_.isEmpty() && undoDir_ == undoDir && IsPrivateFolder(current_)) return current_;
  QByteArray pattern = QFile::encodeName(undoDir + QStringLiteral("qob-XXXXXX"));
  // mkdtemp replaces the X's within pattern itself and creates the folder with mode 0700. The
  // members change only after it succeeds, so a failure leaves the previous folder on record.
  if (::mkdtemp(pattern.data()) == nullptr) return QString();
  undoDir_ = undoDir;
  current_ = WithSeparator(QFile::decodeName(pattern));
  made_.append(current_);
  return current_;
}

void UndoFolders::RemoveStale() {
  // Going backwards, removeAt shifts only entries already visited. rmdir refuses a folder that
  // still holds files, which therefore stays listed for a later call.
  for (qsizetype i = made_.size() - 1; i >= 0; --i)
    if (made_[i] != current_ && ::rmdir(QFile::encodeName(made_[i]).constData()) == 0)
      made_.removeAt(i);
}

QString CreateUniqueFile(const QString& folder, QString base) {
  static std::minstd_rand random(std::random_device{}());
  // Far more tries than collisions a run can meet: the bound only stops a runaway loop.
  for (int tries = 0; tries < 10000; ++tries) {
    const QString path = folder + base;
    // O_EXCL makes the test for an existing name and the creation one step, so two processes
    // cannot both get the same file.
    const int fd = OpenFile(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another try; a missing folder or denied access would fail the
    // same way each time.
    if (errno != EEXIST) return QString();
    const QChar letter(QLatin1Char(static_cast<char>('A' + random() % 26)));
    // A taken "WQ123" becomes, say, "WQ123K", growing up to 20 characters. After that a letter
    // replaces one at index 1 to 19, and the first character stays.
    if (base.size() < kUndoNameLimit)
      base += letter;
    else
      base[static_cast<qsizetype>(random() % 19 + 1)] = letter;
  }
  return QString();
}

QString UndoFolders::MakeFileName() {
  const QString folder = Current();
  if (folder.isEmpty()) return QString();
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  // The 32-bit count wraps after about 49.7 days; a repeated name is settled by CreateUniqueFile.
  return CreateUniqueFile(folder,
                          QStringLiteral("WQ") + QString::number(static_cast<uint32_t>(ticks)));
}

int64_t UndoFolders::FreeKB() const {
  QString folder = current_;
  // Being const, this makes no folder: before first use, or after UndoDir changed, it measures
  // UndoDir itself.
  if (folder.isEmpty() || undoDir_ != WithSeparator(settings_.UndoDir)) folder = settings_.UndoDir;
  struct statvfs info {};
  if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &info) != 0) return -1;
  // Blocks times block size could exceed 64 bits, so the product is taken in 128 and the result
  // capped at INT64_MAX.
  const unsigned __int128 bytes = static_cast<unsigned __int128>(info.f_bavail) * info.f_frsize;
  const unsigned __int128 kb = bytes / 1024;
  return kb > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(kb);
}

bool WriteUndoFile(const UDBuffer& source, const QString& fileName, Rect rect) {
  // Edges are inclusive: left 10 and right 19 give 10 pixels. An empty rect gives 0, and the file
  // then consists of the header alone. The position of rect is not stored; the reader has to
  // supply it.
  const int32_t width = rect.right >= rect.left ? rect.right - rect.left + 1 : 0;
  const int32_t height = rect.bottom >= rect.top ? rect.bottom - rect.top + 1 : 0;
  RowWriter writer(fileName);
  const Header header = MakeHeader(source, width, height);
  writer.Write(header.data(), header.size());
  for (int32_t y = 0; y < height && width > 0; ++y)
    if (!writer.Write(&source.At(rect.left, rect.top + y), size_t(width) * 4)) break;
  return writer.Finish();
}

UndoReadResult ReadUndoFile(const QString& fileName, Buffer& image, bool wholeImage, Pair<int> at) {
  Descriptor fd(OpenFile(fileName, O_RDONLY));
  StoredFile file;
  if (!OpenStored(fd, file)) return UndoReadResult::NotRead;
  if (wholeImage) {
    try {
      image.Alloc(Pair<int>(file.width, file.height));
    } catch (const std::bad_alloc&) {
      // Leaves image empty rather than half set up, as NoMemory promises.
      image.Free();
      return UndoReadResult::NoMemory;
    }
    for (int32_t y = 0; y < file.height && file.width > 0; ++y) {
      uint32_t* row = image.Row(y);
      // The file was long enough when opened; a row lost since then reads as black.
      if (!ReadFully(file.fd, row, size_t(file.width) * 4, RowOffset(file, y, 0)))
        std::memset(row, 0, size_t(file.width) * 4);
    }
    return UndoReadResult::Restored;
  }
  // Places the stored rectangle at `at` and cuts it to image. With at.x = -5 and a width of 20,
  // target runs from column 0 to 14, and each row is read from stored column 0 - (-5) = 5.
  const Rect target =
      Intersection(Rect(at.x, at.y, at.x + file.width - 1, at.y + file.height - 1), image.Bounds());
  if (image.Empty() || target.Empty()) return UndoReadResult::Restored;
  const auto width = static_cast<size_t>(target.right - target.left + 1);
  for (int32_t y = target.top; y <= target.bottom; ++y)
    if (!ReadFully(file.fd, &image.At(target.left, y), width * 4,
                   RowOffset(file, y - at.y, target.left - at.x)))
      break;
  return UndoReadResult::Restored;
}

bool CropUndoFile(const QString& oldName, const QString& newName, Rect keep) {
  Descriptor fd(OpenFile(oldName, O_RDONLY));
  StoredFile file;
  if (!OpenStored(fd, file) ||
      (!keep.Empty() &&
       (keep.left < 0 || keep.top < 0 || keep.right >= file.width || keep.bottom >= file.height))) {
    // No RowWriter exists yet to discard the file made for newName, so it is removed here.
    QFile::remove(newName);
    return false;
  }
  const int32_t width = keep.Empty() ? 0 : keep.right - keep.left + 1;
  // Only the two size fields change; the other header fields carry over from the old file.
  Header header = file.header;
  Put32(header, 0, static_cast<uint32_t>(width));
  Put32(header, 4, static_cast<uint32_t>(keep.Empty() ? 0 : keep.bottom - keep.top + 1));
  RowWriter writer(newName);
  writer.Write(header.data(), header.size());
  // One row is held at a time, so cropping a large file takes little memory.
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = keep.top; y <= keep.bottom && width > 0; ++y) {
    if (!ReadFully(file.fd, row.data(), row.size() * 4, RowOffset(file, y, keep.left))) {
      writer.Fail();
      break;
    }
    if (!writer.Write(row.data(), row.size() * 4)) break;
  }
  return writer.Finish();
}
