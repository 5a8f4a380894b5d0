/*
 * Turns a finished gallery description into the bytes of one page, touching no files itself.
 * GalleryPageHtml finds the page's first cell from the layout, emits rows of thumbnails with
 * optional rows of names, and adds a second table for navigation images. Thumbnail and page names
 * are computed here from the image name and the settings, so whoever writes the files must take
 * the names from the same functions or the links break. The layout and the cells, in their final
 * order, have to be set before a page is asked for.
 */
#include "gallery/gallerypage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

namespace {

// Thumbnail names stay within this many bytes, so that the temporary name the saving
// road writes a thumbnail under (8 bytes longer) still makes a file name of 255 bytes.
constexpr qsizetype kMaxThumbnailBytes = 240;
// Cutting a hashed name at a character boundary costs it at most 3 bytes: unhashed names
// stay below every hashed one.
constexpr qsizetype kMaxUnhashedThumbnailBytes = kMaxThumbnailBytes - 4;

const QByteArray kRowStart = "  <TR ALIGN=\"CENTER\" VALIGN=\"CENTER\">\r\n";
const QByteArray kRowEnd = "  </TR>\r\n";

QByteArray Number(int value) { return QByteArray::number(value); }

QByteArray Alignment(int index) {
  static const char* const kNames[] = {"LEFT", "RIGHT", "CENTER"};
  // An index outside the three names gives an empty ALIGN value instead of reading past the array.
  return index >= 0 && index < 3 ? QByteArray(kNames[index]) : QByteArray();
}

QByteArray TableStart(int alignment) {
  return "<TABLE BORDER=\"0\" ALIGN=\"" + Alignment(alignment) + "\" CELLSPACING=\"0\">\r\n";
}

QByteArray ThumbnailCell(const GallerySettings& s, const GalleryCell& cell) {
  QByteArray html;
  if (s.linkToOriginal) html += "<A HREF=\"" + RelativeUrl(s.subfolder, cell.name) + "\">";
  html += "<IMG SRC=\"" + RelativeUrl(s.subfolder, ThumbnailName(cell.name)) + "\" WIDTH=\"" +
          Number(cell.width) + "\" HEIGHT=\"" + Number(cell.height) + "\" HSPACE=\"" +
          Number(s.horizontalGap) + "\" VSPACE=\"" + Number(s.verticalGap) + "\" BORDER=\"0\">";
  if (s.linkToOriginal) html += "</A>";
  return html;
}

// One row of cells from first on; names: the image names instead of the thumbnails.
QByteArray Row(const GalleryPages& pages, size_t first, bool names) {
  QByteArray html = kRowStart;
  for (int c = 0; c < pages.layout.cols; ++c) {
    // Cells past the last image stay as empty TDs, so a short last row still has the full number
    // of columns.
    const size_t k = first + static_cast<size_t>(c);
    html += "    <TD>";
    if (k < pages.cells.size())
      html +=
          names ? EscapeHtml(pages.cells[k].name) : ThumbnailCell(pages.settings, pages.cells[k]);
    html += "</TD>\r\n";
  }
  return html + kRowEnd;
}

QByteArray NavigationCell(const GalleryPages& pages, const GalleryNavImage& image, int target,
                          bool placeholder) {
  // The string ends inside the HEIGHT value; both uses below supply the closing quote.
  const QByteArray size = "WIDTH=\"" + Number(image.width) + "\" HEIGHT=\"" + Number(image.height);
  // On the first or last page the empty cell keeps the image's size, so the other navigation image
  // stays in the same place from page to page.
  if (placeholder) return "    <TD " + size + "\"></TD>";
  return "    <TD><A HREF=\"" + RelativeUrl(QString(), PageFileName(pages.settings, target)) +
         "\"><IMG SRC=\"" + RelativeUrl(pages.settings.subfolder, image.name) + "\" " + size +
         "\" BORDER=\"0\"></A></TD>\r\n";
}

}  // namespace

QString ThumbnailName(const QString& imageName) {
  const QByteArray name = QFile::encodeName(imageName);
  // Lengths are measured on the encoded name because file name limits count bytes, not characters.
  const QByteArray plain = kThumbnailPrefix + name + ".jpg";
  if (plain.size() <= kMaxUnhashedThumbnailBytes) return QFile::decodeName(plain);
  const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex();
  const QByteArray tail = '~' + hash + ".jpg";
  // The tail takes 1 + 64 + 4 = 69 bytes and the prefix 3, which leaves 240 - 3 - 69 = 168 bytes
  // of the name. The loop below moves the cut back while it would fall on a UTF-8 continuation
  // byte, so no character is split.
  qsizetype keep = kMaxThumbnailBytes - qsizetype{sizeof kThumbnailPrefix - 1} - tail.size();
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return QFile::decodeName(kThumbnailPrefix + name.left(keep) + tail);
}

QString PageFileName(const GallerySettings& settings, int page) {
  return settings.baseName + QString::number(page) + settings.extension;
}

// Folders are encoded one by one so that the slashes between them survive: "my pics/" and
// "a#1.jpg" give "my%20pics/a%231.jpg". An empty folders string yields the bare file name.
QByteArray RelativeUrl(const QString& folders, const QString& fileName) {
  QByteArray url;
  for (const QString& folder : folders.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    url += QFile::encodeName(folder).toPercentEncoding() + '/';
  return url + QFile::encodeName(fileName).toPercentEncoding();
}

QByteArray EscapeHtml(const QString& text) {
  // toHtmlEscaped leaves the apostrophe alone, so it is replaced separately, and afterwards, as
  // otherwise the ampersand of "&#39;" would be escaped again.
  return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;")).toUtf8();
}

QByteArray GalleryPageHtml(const GalleryPages& pages, int page) {
  const GallerySettings& s = pages.settings;
  QByteArray html =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\r\n"
      "<HTML>\r\n<HEAD>\r\n"
      "  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
      "  <TITLE></TITLE>\r\n</HEAD>\r\n<BODY>\r\n";
  html += TableStart(s.alignment);
  const GalleryLayout& layout = pages.layout;
  // Index of the page's first cell: page 3 with 4 rows of 3 columns starts at 2 * 4 * 3 = 24. The
  // casts come before the multiplication so that it is not done in int.
  size_t k = static_cast<size_t>(page - 1) * static_cast<size_t>(layout.rows) *
             static_cast<size_t>(layout.cols);
  for (int r = 0; r < layout.rows; ++r, k += static_cast<size_t>(layout.cols)) {
    html += Row(pages, k, false);
    // Uses the same k as the thumbnail row, which puts each name under its own image.
    if (s.showImageName) html += Row(pages, k, true);
  }
  html += "</TABLE>";
  if (pages.previous || pages.next) {
    html += "<BR>" + TableStart(s.alignment) + kRowStart;
    // Page 1 has no page before it and the last page none after it; there the target number is
    // passed but the placeholder leaves it unused.
    if (pages.previous) html += NavigationCell(pages, *pages.previous, page - 1, page == 1);
    if (pages.next) html += NavigationCell(pages, *pages.next, page + 1, page == layout.pages);
    html += kRowEnd + "</TABLE>";
  }
  return html + "</BODY></HTML>";
}
