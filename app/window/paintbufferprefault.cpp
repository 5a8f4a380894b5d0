#include "window/paintbufferprefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QBackingStore>
#include <QImage>
#include <QWidget>
#include <cstddef>
#include <cstdint>

namespace {

// Maps every page of the size bytes at begin writable and reads each once. The first use
// of a page must come from the process itself as well: on a virtual machine it traps to
// the host, and for a screen-sized buffer that costs more than painting it.
void FaultIn(const unsigned char* begin, size_t size) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(begin);
  const uintptr_t end = start + size, firstPage = start & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
  // Kernels without this advice refuse it; the reads then map each page.
  madvise(reinterpret_cast<void*>(firstPage), end - firstPage, MADV_POPULATE_WRITE);
#endif
  unsigned char sum = 0;
  for (uintptr_t at = start; at < end; at = (at & ~(page - 1)) + page)
    sum += *reinterpret_cast<const volatile unsigned char*>(at);
  static_cast<void>(sum);
}

}  // namespace

PaintBufferPrefault::PaintBufferPrefault(QWidget& window) {
  QBackingStore* store = window.backingStore();
  if (!store) return;
  store->resize(window.size());  // as the first paint would size it
  const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
  if (!image || image->isNull()) return;
  helper_ = std::thread(FaultIn, image->constBits(), static_cast<size_t>(image->sizeInBytes()));
}

PaintBufferPrefault::~PaintBufferPrefault() {
  if (helper_.joinable()) helper_.join();
}
