// Scanners through SANE: the library's lifetime, the list of devices, and one opened
// device with the options our dialog sets (mode, resolution, area) and the reading of an
// image.
#pragma once

#include <sane/sane.h>

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

struct SaneApi;

// sane_init for as long as it lives; sane_exit after. The library itself is loaded on the
// first construction.
class SaneLibrary {
 public:
  SaneLibrary();
  ~SaneLibrary();
  SaneLibrary(const SaneLibrary&) = delete;
  SaneLibrary& operator=(const SaneLibrary&) = delete;

  bool Available() const { return available_; }
  // Why the library could not be loaded; empty when it was.
  const QString& LoadError() const { return loadError_; }

  struct Device {
    QString name;         // what sane_open takes
    QString description;  // vendor, model and type
  };
  // Asks the backends for their devices, which may probe buses and the network: only on
  // the user's request.
  std::vector<Device> Devices() const;

 private:
  QString loadError_;
  const SaneApi* sane_;
  bool available_ = false;
};

// The scan area in millimetres.
struct ScanArea {
  double left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const ScanArea&, const ScanArea&) = default;
};

// The device's choices and their present values; a missing option has no choices.
struct ScanChoices {
  QStringList modes;
  QString mode;
  bool hasResolution = false;
  double resolutionMin = 0, resolutionMax = 0, resolution = 0;  // dots per inch
  bool hasArea = false;
  ScanArea areaLimits;  // the smallest left/top and the largest right/bottom
  ScanArea area;
};

// The values our dialog sets; unset ones stay as the device has them.
struct ScanSettings {
  std::optional<QString> mode;
  std::optional<double> resolution;
  std::optional<ScanArea> area;
};

struct ScanOutcome {
  SANE_Status status = SANE_STATUS_GOOD;
  std::vector<uint8_t> dib;  // a 40-byte-header DIB when the status is good
};

class SaneDevice {
 public:
  // Opens the device of that name; the empty name opens the first device there is.
  explicit SaneDevice(const QString& name);
  ~SaneDevice();
  SaneDevice(const SaneDevice&) = delete;
  SaneDevice& operator=(const SaneDevice&) = delete;

  SANE_Status OpenStatus() const { return openStatus_; }
  ScanChoices Choices() const;
  // Sets what is given and the device can take; the device may round values.
  void Apply(const ScanSettings& settings);

  // Reads one image: every frame of it, until the last. Runs on any one thread at a time;
  // progress gets the percentage done, or -1 while the height is open. A stop through
  // Cancel gives SANE_STATUS_CANCELLED; frames that make no image, SANE_STATUS_INVAL.
  ScanOutcome Read(const std::function<void(int percent)>& progress);
  // Stops a Read under way on another thread; the device stays open.
  void Cancel();

 private:
  int FindOption(const char* name) const;
  std::optional<double> NumberOption(int index) const;
  void SetNumberOption(int index, double value);

  const SaneApi* sane_;
  SANE_Handle handle_ = nullptr;
  SANE_Status openStatus_ = SANE_STATUS_INVAL;
  std::atomic<bool> cancelled_{false};
  std::mutex cancelLock_;  // Cancel against the end of a read
  bool reading_ = false;
};
