/*
 * Writes an image through the library and, for a document, records the result in it. SaveImageFile
 * calls WriteImageFile, which resolves format and name, runs the checks that can refuse the image,
 * strips working flags into a copy if needed, makes the backup and only then saves. Failures come
 * back as a SaveOutcome rather than as a message, so SaveImageFile decides what the user sees.
 */
#include "files/saveimage.h"

#include <QFile>
#include <QFileInfo>

#include "document/p_udbuf.h"
#include "effects/progresskeys.h"
#include "files/backupfile.h"
#include "files/formatfilter.h"
#include "files/savelimits.h"
#include "files/waitcursor.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/units.h"

using rasterkit::Buffer;
using rasterkit::EInvalidImage;
using rasterkit::EStreamError;
using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;
using rasterkit::GFXtra32;
using rasterkit::Pair;

namespace {

// The flags that belong to the editing session, never to a file.
constexpr uint32_t kWorkingFlags = kTransparentFlag | kScratchFlag;

SaveImageView& NoView() {
  static SaveImageView view;
  return view;
}
// Asks the hub anew on each call; a null answer falls back to the shared do-nothing view, so
// callers need no check.
SaveImageView& View(const UnitHub& units) {
  SaveImageView* const view = units.Call<op::ImageSaveView>();
  return view ? *view : NoView();
}

bool HasWorkingFlags(const Buffer& image) {
  // Rows run from top to bottom inclusive in the image's own numbering, while columns count from
  // 0.
  for (int32_t y = image.top; y <= image.bottom; ++y) {
    const uint32_t* row = image.Row(y);
    for (int32_t x = 0; x < image.Width(); ++x)
      if (row[x] & kWorkingFlags) return true;
  }
  return false;
}

// A copy of image without the working flags, in `copy`.
void CopyWithoutWorkingFlags(const Buffer& image, Buffer& copy) {
  copy.Alloc(Pair<int>(image.Width(), image.Height()));
  for (int32_t y = 0; y < image.Height(); ++y) {
    // Each buffer's own top is added, because the two may number their rows differently.
    const uint32_t* from = image.Row(image.top + y);
    uint32_t* to = copy.Row(copy.top + y);
    for (int32_t x = 0; x < image.Width(); ++x) to[x] = from[x] & ~kWorkingFlags;
  }
}

// Removes the backup a save made unless the save went through.
class BackupGuard {
 public:
  // made tells whether a backup exists to drop; when it is false the destructor does nothing.
  BackupGuard(const QString& fileName, bool made) : fileName_(fileName), made_(made) {}
  ~BackupGuard() {
    if (made_ && !kept_) DropBackupFile(fileName_);
  }
  BackupGuard(const BackupGuard&) = delete;
  BackupGuard& operator=(const BackupGuard&) = delete;
  void Keep() { kept_ = true; }

 private:
  QString fileName_;
  bool made_;
  bool kept_ = false;
};

}  // namespace

SaveTarget ResolveSaveTarget(const QString& fileName, const GFXSaveParams* params) {
  SaveTarget target{params ? params->format : nullptr, fileName};
  const std::string name = QFile::encodeName(fileName).toStdString();
  const bool hasExtension = !FileExtension(fileName).isEmpty();
  if (!target.format) {
    target.format = hasExtension ? GFXFile::GetDefaultFormat(name) : nullptr;
    if (target.format) return target;
    target.format = GFXFile::Formats();
  } else if (hasExtension) {
    return target;
  }
  // A name whose extension no format owns also arrives here: without a format in params, "a.xyz"
  // keeps its ending and gets the first format's extension after it.
  if (target.format) target.fileName += QString::fromStdString(target.format->FirstExtension());
  return target;
}

SaveOutcome WriteImageFile(Program& program, const QString& fileName, Buffer& image,
                           const GFXSaveParams* params, bool backup) {
  WaitCursor wait;
  const SaveTarget target = ResolveSaveTarget(fileName, params);
  // Starts as a format error, so the early returns that set nothing else report that.
  SaveOutcome outcome{kImageFormatError, QStringLiteral("ErrSaveImgForm"), target.fileName};
  if (!target.format) return outcome;
  if (image.Empty()) {
    outcome.messageKey = QStringLiteral("ErrSaveEmpty");
    return outcome;
  }
  // A trial copy: it shows whether the format accepts the parameters and which depth the size
  // check must use. Save gets the caller's own values through used, not these.
  GFXSaveParams completed = params ? *params : GFXSaveParams{};
  try {
    target.format->CompleteParams(completed);
  } catch (const EInvalidImage&) {
    return outcome;
  }
  if (!FormatHoldsImage(*target.format, completed.bitsPerPixel, image.Width(), image.Height())) {
    outcome.messageKey = QStringLiteral("ErrSaveTooLarge");
    return outcome;
  }

  Buffer masked;
  Buffer* written = &image;
  if (HasWorkingFlags(image)) {
    CopyWithoutWorkingFlags(image, masked);
    written = &masked;
  }
  GFXSaveParams used = params ? *params : GFXSaveParams{};
  used.format = target.format;
  GFXtra32 extra;
  extra.firstColour = SwapColorBytes(program.settings.DrawCol);
  extra.secondColour = SwapColorBytes(program.settings.BgndCol);

  // Declared after the refusals, so they never cost a backup, and before Save, so that a stop or a
  // caught exception drops it on return.
  BackupGuard guard(target.fileName, backup && MakeBackupFile(program.settings, target.fileName));
  program.units.Call<op::NameOperation>(QStringLiteral("ImgSaved"));
  try {
    // A false return is a stop, not an error, so it carries no message key.
    if (!GFXFile::Save(*written, QFile::encodeName(target.fileName).toStdString(), &extra, &used)) {
      outcome = {kImageSaveStopped, QString(), target.fileName};
      return outcome;
    }
  } catch (const EInvalidImage&) {
    return outcome;
  } catch (const EStreamError&) {
    outcome.result = kImageWriteError;
    outcome.messageKey = QStringLiteral("ErrSaveImg");
    return outcome;
  }
  guard.Keep();
  outcome = {kImageSaved, QString(), target.fileName};
  return outcome;
}

int SaveImageFile(Program& program, const QString& fileName, UDBuffer& document,
                  const GFXSaveParams* params, bool quiet) {
  const SaveOutcome outcome = WriteImageFile(program, fileName, document, params, !quiet);
  if (quiet) return outcome.result;
  if (outcome.result == kImageSaved) {
    // Taken from the outcome because ResolveSaveTarget may have appended an extension to the name
    // passed in.
    const QString fullName = QFileInfo(outcome.fileName).absoluteFilePath();
    View(program.units).AddRecent(fullName);
    document.fileName = fullName;
    document.imageIndex = 0;
    document.neverSaved = false;
    document.changeCount = 0;
    document.blankStart = false;
  } else if (outcome.result == kImageSaveStopped) {
    View(program.units).ShowStatusText(Translate(QStringLiteral("OpCanceled")));
  } else {
    ShowMessageByKey(outcome.messageKey, QStringLiteral("Err"), MessageKind::Warning);
  }
  return outcome.result;
}
