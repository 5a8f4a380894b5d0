/*
 * Carries the scanner commands from the menu click to a filled image window. Both commands go
 * through StartScanning, which starts the library kept in ScanState on first use. A scan then
 * opens the stored device, shows its options, reads the image as a DIB and hands it to
 * PlaceScannedImage, which makes the window and decodes into its document. An empty DIB means
 * there is nothing to place and any failure has already been reported.
 */
#include "scan/scancmds.h"

#include <QAction>
#include <QSettings>
#include <cstdlib>

#include "document/p_udbuf.h"
#include "filecmds/newimage.h"
#include "rasterkit/bmp.h"
#include "rasterkit/dib.h"
#include "rasterkit/gfxfiles.h"
#include "rasterkit/stream.h"
#include "scan/scanforms.h"
#include "scan/scanprogress.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

using rasterkit::GFXFile;

namespace {

const QString kScanSourceKey = QStringLiteral("Preferences/ScanSource");

void ReportScanFailure() {
  ShowMessageByKey(QStringLiteral("ErrScan"), QStringLiteral("Err"), MessageKind::Warning);
}

// Switches the library's progress display off for as long as it lives.
class QuietLibraryProgress {
 public:
  // The current callbacks are saved in the initializers, before the body clears them; the
  // destructor puts them back however the scope is left.
  QuietLibraryProgress() : start_(GFXFile::PrStart), step_(GFXFile::PrStep), end_(GFXFile::PrEnd) {
    GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
  }
  ~QuietLibraryProgress() { GFXFile::SetProgFunc(start_, step_, end_); }
  QuietLibraryProgress(const QuietLibraryProgress&) = delete;
  QuietLibraryProgress& operator=(const QuietLibraryProgress&) = delete;

 private:
  GFXFile::StartFunc start_;
  GFXFile::StepFunc step_;
  GFXFile::EndFunc end_;
};

// The scanner's image, or nothing when the user cancelled or the failure was reported.
std::vector<uint8_t> AcquireNative(Program& program, TMainForm& form, ScanState& state) {
  if (!StartScanning(form, state)) return {};
  // The device stays open through the dialog, which is built from its choices and whose settings
  // go back to it.
  SaneDevice device(ScanSource());
  if (device.OpenStatus() != SANE_STATUS_GOOD) {
    ReportScanFailure();
    return {};
  }
  TScanOptionsForm options(device.Choices(), state.previous, program.language, &form);
  if (options.exec() != QDialog::Accepted) return {};
  // Kept before the read, so the next dialog starts from these values even when this scan is
  // cancelled or fails.
  state.previous = options.Settings();
  device.Apply(state.previous);
  ScanOutcome outcome = ReadScanWithProgress(device, &form);
  if (outcome.status == SANE_STATUS_CANCELLED) return {};
  if (outcome.status != SANE_STATUS_GOOD) {
    ReportScanFailure();
    return {};
  }
  return std::move(outcome.dib);
}

}  // namespace

bool TwainAvailable(ScanState& state) {
  // A library that failed stays in state, so later calls repeat its answer without another
  // attempt.
  if (!state.library) state.library = std::make_unique<SaneLibrary>();
  return state.library->Available();
}

bool TwainNotRuledOut(const ScanState& state) {
  return !state.library || state.library->Available();
}

bool StartScanning(TMainForm& form, ScanState& state) {
  // Read before TwainAvailable, which creates the library and would make every call look like a
  // repeat.
  const bool tried = state.library != nullptr;
  if (TwainAvailable(state)) return true;
  if (!tried) {
    const QString& reason = state.library->LoadError();
    if (reason.isEmpty())
      ReportScanFailure();
    else
      ShowMessageText(Translate(QStringLiteral("NoLibrary")) + QLatin1Char('\n') + reason,
                      Translate(QStringLiteral("Err")), MessageKind::Warning);
    for (const Cmd command : {Cmd::SelectSource1, Cmd::Acquire1})
      form.Command(command)->setEnabled(false);
  }
  return false;
}

QString ScanSource() { return OpenUserSettings()->value(kScanSourceKey).toString(); }

void SetScanSource(const QString& name) { OpenUserSettings()->setValue(kScanSourceKey, name); }

void SelectSource1Click(Program& program, TMainForm& form, ScanState& state) {
  if (!StartScanning(form, state)) return;
  TSelectSourceForm sources(state.library->Devices(), ScanSource(), program.language, &form);
  // Chosen is empty when no row is selected; the stored device is then left alone.
  if (sources.exec() == QDialog::Accepted && !sources.Chosen().isEmpty())
    SetScanSource(sources.Chosen());
}

void Acquire1Click(Program& program, TMainForm& form, ScanState& state) {
  program.units.Call<op::SuspendTool>();
  const std::vector<uint8_t> dib = AcquireNative(program, form, state);
  if (!dib.empty()) PlaceScannedImage(program, form, dib);
  program.units.Call<op::ResumeTool>();
}

void PlaceScannedImage(Program& program, TMainForm& form, std::span<const uint8_t> dib) {
  const QuietLibraryProgress quiet;
  try {
    // A 12-byte core header has 16-bit width and height, which the 32-bit reads at offsets 4 and 8
    // would misread. The length is tested first so that GetLE32 has its four bytes.
    if (dib.size() >= 4 && rasterkit::GetLE32(dib.data()) == 12)
      throw rasterkit::EInvalidImage("core header");
    const rasterkit::DibLayout layout = rasterkit::ValidateDib(dib);
    const int32_t width = static_cast<int32_t>(rasterkit::GetLE32(layout.header.data() + 4));
    // A negative height marks rows stored top-down: -600 means 600 rows.
    const int32_t height =
        std::abs(static_cast<int32_t>(rasterkit::GetLE32(layout.header.data() + 8)));
    form.NewImageWidth = width;
    form.NewImageHeight = height;
    ImageWindow* window = CreateNewImage(program, width, height);
    if (!window) return;  // it said why
    UDBuffer& doc = window->Document();
    // Once the window exists, a decoding failure must not reach the outer handler and be reported
    // as a failed scan.
    try {
      rasterkit::TMemoryStream bits(layout.bits.data(), layout.bits.size());
      if (rasterkit::BitmapFromStream(doc, layout.header, &bits, nullptr)) {
        ++doc.changeCount;
        doc.neverSaved = true;
      }
    } catch (...) {
      // The new image keeps its background colour.
    }
    window->update();
    window->FitWindowToImage();
  } catch (...) {
    ReportScanFailure();
  }
}
