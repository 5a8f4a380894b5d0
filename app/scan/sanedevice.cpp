/*
 * Lists scanners, reads and sets their options and scans an image into a DIB, all through the
 * function table from Sane. SaneLibrary pairs the library's init with its exit, and SANE requires
 * that init before a SaneDevice opens a scanner. Options are looked up by name with FindOption,
 * whose index feeds the number helpers that Choices and Apply use. Read runs the scan on the
 * calling thread, while Cancel may come from another; they share cancelled_ and reading_ under
 * cancelLock_.
 */
#include "scan/sanedevice.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>

#include "scan/saneapi.h"
#include "scan/scanframes.h"

SaneLibrary::SaneLibrary() : sane_(Sane(&loadError_)) {
  // The null callback means that no backend can ask for a user name or password.
  available_ = sane_ != nullptr && sane_->init(nullptr, nullptr) == SANE_STATUS_GOOD;
}

SaneLibrary::~SaneLibrary() {
  // exit may only follow a successful init.
  if (available_) sane_->exit();
}

std::vector<SaneLibrary::Device> SaneLibrary::Devices() const {
  std::vector<Device> devices;
  const SANE_Device** list = nullptr;
  // SANE_FALSE asks for network scanners as well as local ones. The list stays the library's
  // property, so the texts are copied into QStrings and nothing is freed here.
  if (!available_ || sane_->get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || list == nullptr)
    return devices;
  for (; *list != nullptr; ++list) {
    const SANE_Device& d = **list;
    // The three texts are filled in by one arg call, so a percent sign inside a vendor name is not
    // taken for a placeholder. simplified then removes the gaps that absent parts leave.
    const QString description = QStringLiteral("%1 %2 (%3)")
                                    .arg(QString::fromUtf8(d.vendor ? d.vendor : ""),
                                         QString::fromUtf8(d.model ? d.model : ""),
                                         QString::fromUtf8(d.type ? d.type : ""));
    devices.push_back({QString::fromUtf8(d.name ? d.name : ""), description.simplified()});
  }
  return devices;
}

SaneDevice::SaneDevice(const QString& name) : sane_(Sane()) {
  if (sane_ == nullptr) return;
  openStatus_ = sane_->open(name.toUtf8().constData(), &handle_);
  // A null handle marks a device that is not open; the status is kept so that Read can report why.
  if (openStatus_ != SANE_STATUS_GOOD) handle_ = nullptr;
}

SaneDevice::~SaneDevice() {
  if (handle_ != nullptr) sane_->close(handle_);
}

// Returns -1 for an option that is absent, inactive or not settable, so callers treat the three
// alike. The number helpers accept that -1 and do nothing.
int SaneDevice::FindOption(const char* name) const {
  if (handle_ == nullptr) return -1;
  // Option 0 holds the number of options in SANE, so the search starts at 1 and ends at the first
  // null descriptor.
  for (int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_->get_option_descriptor(handle_, i);
    if (d == nullptr) return -1;
    if (d->name != nullptr && std::strcmp(d->name, name) == 0)
      return SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap) ? i : -1;
  }
}

namespace {

// Demands exactly one word, because the callers pass the address of a single SANE_Word; an option
// holding an array would write past it.
bool IsNumber(const SANE_Option_Descriptor* d) {
  return d != nullptr && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) &&
         d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
}

// SANE_FIXED is a 16.16 fixed-point number: the word 98304 stands for 98304 / 65536 = 1.5.
double FromWord(const SANE_Option_Descriptor* d, SANE_Word w) {
  return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : w;
}

// The smallest and largest value an option's constraint allows; none without a constraint.
std::optional<std::pair<double, double>> NumberRange(const SANE_Option_Descriptor* d) {
  if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range != nullptr)
    return std::pair{FromWord(d, d->constraint.range->min), FromWord(d, d->constraint.range->max)};
  // The first word is the count of those that follow: {3, 300, 75, 150} gives 75 to 300. The list
  // need not be sorted, and a count of 0 is refused because there would be no element to point at.
  if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list != nullptr &&
      d->constraint.word_list[0] > 0) {
    const SANE_Word* list = d->constraint.word_list;
    const auto [low, high] = std::minmax_element(list + 1, list + 1 + list[0]);
    return std::pair{FromWord(d, *low), FromWord(d, *high)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> SaneDevice::NumberOption(int index) const {
  if (index < 0) return std::nullopt;
  const SANE_Option_Descriptor* d = sane_->get_option_descriptor(handle_, index);
  if (!IsNumber(d)) return std::nullopt;
  SANE_Word w = 0;
  if (sane_->control_option(handle_, index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
    return std::nullopt;
  return FromWord(d, w);
}

void SaneDevice::SetNumberOption(int index, double value) {
  if (index < 0) return;
  const SANE_Option_Descriptor* d = sane_->get_option_descriptor(handle_, index);
  if (!IsNumber(d)) return;
  // Whole-number options are rounded to the nearest value, halves away from zero: 299.6 becomes
  // 300 and -2.5 becomes -3. A plain cast would cut towards zero.
  SANE_Word w = d->type == SANE_TYPE_FIXED
                    ? SANE_FIX(value)
                    : static_cast<SANE_Word>(value + (value < 0 ? -0.5 : 0.5));
  sane_->control_option(handle_, index, SANE_ACTION_SET_VALUE, &w, nullptr);
}

ScanChoices SaneDevice::Choices() const {
  ScanChoices choices;
  const int mode = FindOption(SANE_NAME_SCAN_MODE);
  if (mode >= 0) {
    const SANE_Option_Descriptor* d = sane_->get_option_descriptor(handle_, mode);
    if (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST &&
        d->size > 0) {
      for (const SANE_String_Const* s = d->constraint.string_list; s != nullptr && *s != nullptr;
           ++s)
        choices.modes << QString::fromUtf8(*s);
      // One byte more than the option's size keeps the text terminated even if the backend fills
      // all of it.
      std::vector<char> value(static_cast<size_t>(d->size) + 1, '\0');
      if (sane_->control_option(handle_, mode, SANE_ACTION_GET_VALUE, value.data(), nullptr) ==
          SANE_STATUS_GOOD)
        choices.mode = QString::fromUtf8(value.data());
    }
  }
  const int resolution = FindOption(SANE_NAME_SCAN_RESOLUTION);
  if (const std::optional<double> value = NumberOption(resolution)) {
    // A resolution is offered only with both a current value and limits; without a range or list
    // in the descriptor hasResolution is not set.
    if (const auto range = NumberRange(sane_->get_option_descriptor(handle_, resolution))) {
      choices.hasResolution = true;
      choices.resolution = *value;
      std::tie(choices.resolutionMin, choices.resolutionMax) = *range;
    }
  }
  const char* const corners[] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                                 SANE_NAME_SCAN_BR_Y};
  double values[4], low[4], high[4];
  // Assumed until a corner fails, which also ends the loop. The arrays may then be partly unset,
  // so they are read only while this is still true.
  choices.hasArea = true;
  for (int i = 0; i < 4 && choices.hasArea; ++i) {
    const int index = FindOption(corners[i]);
    const std::optional<double> value = NumberOption(index);
    const SANE_Option_Descriptor* d =
        index >= 0 ? sane_->get_option_descriptor(handle_, index) : nullptr;
    const auto range = d != nullptr ? NumberRange(d) : std::nullopt;
    // The area is handled in millimetres, so a scanner that measures in pixels offers none.
    choices.hasArea = value && range && d->unit == SANE_UNIT_MM;
    if (choices.hasArea) {
      values[i] = *value;
      std::tie(low[i], high[i]) = *range;
    }
  }
  if (choices.hasArea) {
    choices.area = {values[0], values[1], values[2], values[3]};
    // The outer limits pair the lowest left and top with the highest right and bottom.
    choices.areaLimits = {low[0], low[1], high[2], high[3]};
  }
  return choices;
}

void SaneDevice::Apply(const ScanSettings& settings) {
  if (handle_ == nullptr) return;
  // The mode is set first, since in SANE setting one option can change which others are active.
  // The later options are therefore looked up again when their turn comes.
  const int mode = FindOption(SANE_NAME_SCAN_MODE);
  if (settings.mode && mode >= 0) {
    const SANE_Option_Descriptor* d = sane_->get_option_descriptor(handle_, mode);
    if (d->type == SANE_TYPE_STRING && d->size > 0) {
      std::vector<char> value(static_cast<size_t>(d->size), '\0');
      const QByteArray text = settings.mode->toUtf8();
      // The buffer has the option's full size and at most size - 1 bytes are copied, so the last
      // byte remains zero; a size of 5 would cut Color to Colo.
      std::memcpy(value.data(), text.constData(),
                  std::min<size_t>(static_cast<size_t>(text.size()), value.size() - 1));
      sane_->control_option(handle_, mode, SANE_ACTION_SET_VALUE, value.data(), nullptr);
    }
  }
  if (settings.resolution)
    SetNumberOption(FindOption(SANE_NAME_SCAN_RESOLUTION), *settings.resolution);
  if (settings.area) {
    SetNumberOption(FindOption(SANE_NAME_SCAN_TL_X), settings.area->left);
    SetNumberOption(FindOption(SANE_NAME_SCAN_TL_Y), settings.area->top);
    SetNumberOption(FindOption(SANE_NAME_SCAN_BR_X), settings.area->right);
    SetNumberOption(FindOption(SANE_NAME_SCAN_BR_Y), settings.area->bottom);
  }
}

ScanOutcome SaneDevice::Read(const std::function<void(int)>& progress) {
  ScanOutcome outcome;
  if (handle_ == nullptr) {
    outcome.status = openStatus_;
    return outcome;
  }
  {
    const std::lock_guard lock(cancelLock_);
    // Cleared at the start, so a cancellation applies to the scan under way and not to the next
    // one.
    cancelled_ = false;
    reading_ = true;
  }
  // Once reading_ is set, each way out of Read passes through here, so the flag is cleared and the
  // device is made ready for another scan. A cancellation outranks the status passed in, and a
  // result that is not good carries no image.
  const auto finish = [&](SANE_Status status) {
    const std::lock_guard lock(cancelLock_);
    sane_->cancel(handle_);  // ends the scan, also after its last frame
    reading_ = false;
    outcome.status = cancelled_ ? SANE_STATUS_CANCELLED : status;
    if (outcome.status != SANE_STATUS_GOOD) outcome.dib.clear();
    return outcome;
  };

  ScanFrames frames;
  std::vector<SANE_Byte> buffer(64 * 1024);
  // A scanner delivers either one frame or separate passes, such as red, green and blue, each with
  // its own start. The loop ends at the frame marked as last; a frame beyond the expected count is
  // an error.
  for (int frame = 0;; ++frame) {
    if (cancelled_) return finish(SANE_STATUS_CANCELLED);
    SANE_Status status = sane_->start(handle_);
    SANE_Parameters parameters;
    if (status == SANE_STATUS_GOOD) status = sane_->get_parameters(handle_, &parameters);
    if (status != SANE_STATUS_GOOD) return finish(status);
    if (!frames.Begin(parameters) || frame >= frames.FrameCount()) return finish(SANE_STATUS_INVAL);
    // With three frames of 1000 bytes, 500 bytes into the second give (1000 + 500) * 100 / 3000 =
    // 50 percent. If the total is not positive, progress receives -1 instead.
    const int64_t frameBytes = frames.FrameBytes();
    const int64_t allBytes = frameBytes * frames.FrameCount();
    int64_t read = 0;
    for (;;) {
      SANE_Int length = 0;
      status = sane_->read(handle_, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
      if (status == SANE_STATUS_EOF) break;
      if (status != SANE_STATUS_GOOD) return finish(status);
      // Keeps the span within the buffer whatever length the backend reports.
      length = std::clamp<SANE_Int>(length, 0, static_cast<SANE_Int>(buffer.size()));
      frames.Append(std::span(buffer.data(), static_cast<size_t>(length)));
      read += length;
      if (progress)
        progress(allBytes > 0 ? static_cast<int>(std::clamp<int64_t>(
                                    (frame * frameBytes + read) * 100 / allBytes, 0, 100))
                              : -1);
    }
    if (parameters.last_frame) break;
  }
  outcome.dib = frames.Dib();
  return finish(outcome.dib.empty() ? SANE_STATUS_INVAL : SANE_STATUS_GOOD);
}

// Only sets a flag and, during a scan, tells SANE to stop, which makes a pending read return. Read
// then leaves through finish, which reports the cancellation. The lock keeps this from overlapping
// with the cancel call in finish.
void SaneDevice::Cancel() {
  const std::lock_guard lock(cancelLock_);
  cancelled_ = true;
  if (reading_) sane_->cancel(handle_);
}
