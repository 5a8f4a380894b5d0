// The browser's window: a folder of images shown from the thumbnail cache on the second
// visit, stale and vanished files, read-only folders, the grid's geometry, Esc, opening an
// image by double click, and the effect browser rendering every effect of a category.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QObject>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <memory>

#include "browser/browsefrm.h"
#include "browser/browsegrid.h"
#include "browser/cachefile.h"
#include "comps/tbuffer.h"
#include "effects/effectmenus.h"
#include "effects/tests/effecttestkit.h"
#include "files/loadimage.h"
#include "gallery/galleryinstall.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/doc_window.h"
#include "support/qt_app.h"

using rasterkit::Buffer;
using rasterkit::Pair;

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Opens browser windows on a folder of generated images and runs the event loop by hand until the
// thumbnails are there. A test typically makes its files, calls OpenBrowser, waits in ShowVisible
// or ShowAll, then reads cells, counts and results off the form. The cache folder lies inside
// home_, so a second form in the same test finds what the first one left. Where the cache is to be
// read or opened again, the earlier form sits in a scope of its own, since ThumbCache writes its
// filled entries back only in Close.
class BrowseFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    // CacheFilePath follows XDG_CACHE_HOME, so this has to be set before a form opens; otherwise
    // the test would work on the user's own cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(QStringLiteral("config"))));
    program_.settings.CacheThumbs = true;
    // The trailing slash matters: file names are appended to folder_ directly, and the gallery
    // test expects the folder in this form.
    folder_ = home_.filePath(QStringLiteral("photos")) + QLatin1Char('/');
    QDir().mkpath(folder_);
  }

  // count PNG images img000.png ... of distinct colours.
  void MakeImages(int count, int width = 16, int height = 12) {
    for (int i = 0; i < count; ++i) {
      QImage image(width, height, QImage::Format_RGB32);
      // 37 is odd, so the red value repeats only after 256 images; image 1 is (37, 91, 13).
      image.fill(QColor::fromRgb(i * 37 % 256, i * 91 % 256, i * 13 % 256));
      // Three digits with leading zeros make the names sort in number order, so that item i of the
      // browser is image i.
      ASSERT_TRUE(image.save(folder_ + QStringLiteral("img%1.png").arg(i, 3, 10, QChar('0'))));
    }
  }

  std::unique_ptr<TBrowseForm> OpenBrowser(int mode = TBrowseForm::kImageBrowser,
                                           intptr_t category = 0, EffectHost* host = nullptr,
                                           QMenu* menu = nullptr) {
    auto form = std::make_unique<TBrowseForm>(program_, mode, category, state_, host, menu);
    form->ThumbTimer->setInterval(0);  // the ticks as fast as the events allow
    form->show();
    if (mode == TBrowseForm::kImageBrowser) {
      // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning
      // a form cannot do.
      EXPECT_TRUE(form->SelectFolder(folder_));
    }
    return form;
  }

  // The items the view shows at its scroll position.
  static std::pair<int, int> VisibleRange(TBrowseForm& form) {
    const auto range =
        browsegrid::VisibleItems(form.ScrollBox->verticalScrollBar()->value(),
                                 form.ScrollBox->viewport()->height(), form.Columns());
    // The last grid row may have room for more cells than there are items. In an empty folder last
    // becomes -1, so the range 0..-1 counts as no items and ShowVisible succeeds at once.
    return {range.first, std::min(range.last, static_cast<int>(form.Items().size()) - 1)};
  }

  // Runs the timer until every visible item has its cell.
  static bool ShowVisible(TBrowseForm& form) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      QCoreApplication::processEvents();
      // Taken anew on each pass, because the events just handled may have changed the layout or
      // the scroll position.
      const auto [first, last] = VisibleRange(form);
      int shown = 0;
      // Cells may also hold items outside the view; only those tagged within the range count
      // towards the total.
      for (const auto& cell : form.Cells()) shown += cell.tag >= first && cell.tag <= last;
      if (shown == last - first + 1) return true;
    }
    return false;
  }

  // Scrolls through the whole folder a screen at a time.
  static bool ShowAll(TBrowseForm& form) {
    QScrollBar* bar = form.ScrollBox->verticalScrollBar();
    // With a maximum of 1000 and a view 600 high the stops are 0, 600 and 1000: the last step is
    // cut to the maximum, so the bottom rows are not skipped.
    for (int top = 0;; top += form.ScrollBox->viewport()->height()) {
      bar->setValue(std::min(top, bar->maximum()));
      if (!ShowVisible(form)) return false;
      if (top >= bar->maximum()) return true;
    }
  }

  // Null when no cell holds the item at present, so tests scroll to it and wait before they ask.
  static const TBrowseForm::Cell* CellOf(const TBrowseForm& form, int item) {
    for (const auto& cell : form.Cells())
      if (cell.tag == item) return &cell;
    return nullptr;
  }

  Program program_;
  QTemporaryDir home_;
  QString folder_;
  BrowserState state_;
};

TEST_F(BrowseFormTest, SecondVisitComesFromTheCacheUntilAFileChanges) {
  // 200 entries are one full block of 128 and 72 in a second one.
  MakeImages(200);
  {
    auto form = OpenBrowser();
    ASSERT_EQ(form->Items().size(), 200);
    ASSERT_TRUE(ShowAll(*form));
    EXPECT_EQ(form->DecodedThumbnails(), 200);
  }
  // The file holds two blocks; image 129 is entry 128, the first of the second block.
  QFile file(CacheFilePath(folder_));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_GT(bytes.size(), ThumbCache::ThumbnailOffset(128));
  // The 1 skips the flag byte in front of the name; the 11 bytes are the ten characters and the
  // NUL that ends them.
  EXPECT_EQ(bytes.mid(4183556 + 1, 11), QByteArray("img128.png", 11));
  const auto* rgb = reinterpret_cast<const uint8_t*>(bytes.constData() + 4183556 + 36356);
  // Each product is 128 times an odd number, so this comes to (128, 128, 128).
  const QColor colour = QColor::fromRgb(128 * 37 % 256, 128 * 91 % 256, 128 * 13 % 256);
  EXPECT_EQ(rgb[0], colour.red());
  EXPECT_EQ(rgb[1], colour.green());
  EXPECT_EQ(rgb[2], colour.blue());
  file.close();

  {
    auto form = OpenBrowser();
    ASSERT_TRUE(ShowAll(*form));
    EXPECT_EQ(form->DecodedThumbnails(), 0);
    const TBrowseForm::Cell* last = CellOf(*form, 199);
    ASSERT_NE(last, nullptr);
    // 16 x 12 has the shape of the 120 x 90 box, so it is enlarged to fill it: 16 * 90 / 12 = 120.
    EXPECT_EQ(last->picture.Width(), 16 * 90 / 12 > 120 ? 120 : 16 * 90 / 12);
    EXPECT_EQ(last->text, QStringLiteral("img199.png"));
    // The size is that of the image, not of its thumbnail. With nothing decoded on this visit it
    // can only come from the cache entry.
    EXPECT_TRUE(last->view->toolTip().startsWith(QStringLiteral("16 x 12 ")));
  }

  const QByteArray changed = QFile::encodeName(folder_ + QStringLiteral("img001.png"));
  struct stat info {};
  ASSERT_EQ(stat(changed.constData(), &info), 0);
  // Only the modification time moves; the size stays, so this shows that the time alone makes an
  // entry stale.
  const utimbuf later{info.st_atime, info.st_mtime + 10};
  ASSERT_EQ(utime(changed.constData(), &later), 0);
  {
    auto form = OpenBrowser();
    ASSERT_TRUE(ShowVisible(*form));
    // The first screen is enough, as img001.png is in it; its neighbours still come from the
    // cache.
    EXPECT_EQ(form->DecodedThumbnails(), 1);
  }
}

TEST_F(BrowseFormTest, CacheOfAFolderWhoseImagesWentIsRemoved) {
  MakeImages(3);
  {
    auto form = OpenBrowser();
    ASSERT_TRUE(ShowVisible(*form));
  }
  const QString cache = CacheFilePath(folder_);
  ASSERT_TRUE(QFile::exists(cache));
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(QFile::remove(folder_ + QStringLiteral("img00%1.png").arg(i)));
  {
    auto form = OpenBrowser();
    EXPECT_TRUE(form->Items().isEmpty());
    // With no items this returns after a single round of events, hence the further round below
    // before the form is closed.
    ASSERT_TRUE(ShowVisible(*form));
    QCoreApplication::processEvents();
  }
  // Once the entries of vanished files are swept, ThumbCache::Close reports an empty cache, and
  // that is the sign that the file may be deleted.
  EXPECT_FALSE(QFile::exists(cache));
}

TEST_F(BrowseFormTest, ReadOnlyFolderIsCachedElsewhere) {
  MakeImages(4);
  ASSERT_EQ(chmod(QFile::encodeName(folder_).constData(), 0555), 0);
  {
    auto form = OpenBrowser();
    ASSERT_TRUE(ShowVisible(*form));
    EXPECT_EQ(form->DecodedThumbnails(), 4);
  }
  {
    auto form = OpenBrowser();
    ASSERT_TRUE(ShowVisible(*form));
    EXPECT_EQ(form->DecodedThumbnails(), 0);
  }
  EXPECT_FALSE(QFile::exists(folder_ + QStringLiteral("browser.wq")));
  // The folder must be writable again before home_ goes, or its images could not be deleted with
  // it.
  chmod(QFile::encodeName(folder_).constData(), 0755);
}

TEST_F(BrowseFormTest, GridOfAViewSevenHundredPixelsWide) {
  MakeImages(11, 40, 10);
  auto form = OpenBrowser();
  QCoreApplication::processEvents();
  // Adds what the viewport lacks to the form's width, whatever the frame and scroll bar take up.
  // The events before it settle the first layout, those after it apply the new size.
  form->resize(form->width() + 700 - form->ScrollBox->viewport()->width(), 600);
  QCoreApplication::processEvents();
  ASSERT_EQ(form->ScrollBox->viewport()->width(), 700);
  EXPECT_EQ(form->Columns(), 5);
  // Eleven items in five columns make three rows of 118 pixels, with 8 left over for the margins.
  EXPECT_EQ(form->ThumbPanel->height(), 3 * 118 + 8);
  ASSERT_TRUE(ShowVisible(*form));
  // Item 6: column 1, row 1; its 120 x 30 thumbnail centred in the box at (139, 122).
  const TBrowseForm::Cell* cell = CellOf(*form, 6);
  ASSERT_NE(cell, nullptr);
  // Columns are 135 apart and rows 118, both starting at 4, which gives 139 and 122. A 40 x 10
  // image grows to 120 x 30 and leaves (90 - 30) / 2 = 30 above it.
  EXPECT_EQ(cell->view->geometry(), QRect(139, 122 + 30, 120, 30));
  EXPECT_EQ(cell->caption->geometry(), QRect(139, 218, 120, 18));
}

TEST_F(BrowseFormTest, ColumnsFollowTheWidth) {
  // The first column needs 128 pixels and each further one 135, so the second appears at 263 and
  // not at 262. Below 128 there is still one column.
  const std::pair<int, int> cases[] = {{700, 5}, {128, 1}, {127, 1}, {263, 2}, {262, 1}, {1000, 7}};
  for (const auto& [width, columns] : cases)
    EXPECT_EQ(browsegrid::Columns(width), columns) << width;
}

TEST_F(BrowseFormTest, EscapeCloses) {
  auto form = OpenBrowser();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &esc);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(BrowseFormTest, CreateHtmlOnlyWithAGalleryUnitWhichGetsTheFolder) {
  MakeImages(3);
  // This form opens before any gallery unit is provided; the one below opens after it, and only
  // that one shows the button.
  EXPECT_TRUE(OpenBrowser()->CreateHTMLBtn->isHidden());
  QWidget* owner = nullptr;
  QString folder;
  int count = -1;
  program_.units.Provide<op::CreateHtmlGallery>(
      [&](QWidget* browser, const QString& f, int n) { owner = browser, folder = f, count = n; });
  auto form = OpenBrowser();
  ASSERT_FALSE(form->CreateHTMLBtn->isHidden());
  form->CreateHTMLBtn->click();
  EXPECT_EQ(owner, form.get());
  EXPECT_EQ(folder, folder_);
  EXPECT_EQ(count, 3);
}

class TestLoadView : public LoadImageView {
 public:
  // The view keeps ownership of doc, so the loaded image can still be examined after the browser
  // has closed.
  UDBuffer* NewWindow(const QString& name) override {
    opened = name;
    return &doc;
  }
  int WindowCount() const override { return 1; }
  UDBuffer doc;
  QString opened;
};

TEST_F(BrowseFormTest, DoubleClickOpensTheImage) {
  MakeImages(2, 30, 20);
  TestLoadView view;
  program_.units.Provide<op::ImageLoadView>([&view] { return &view; });
  auto form = OpenBrowser();
  ASSERT_TRUE(ShowVisible(*form));
  const TBrowseForm::Cell* cell = CellOf(*form, 1);
  ASSERT_NE(cell, nullptr);
  // The event is sent straight to the cell's widget, so the position is local to it and the mouse
  // pointer plays no part.
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(cell->view, &click);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(view.doc.Width(), 30);
  EXPECT_EQ(view.doc.Height(), 20);
  // The mask drops the top byte; the rest is the colour MakeImages gave image 1.
  EXPECT_EQ(view.doc.At(0, 0) & 0xFFFFFFu, 37u << 16 | 91u << 8 | 13u);
}

TEST_F(BrowseFormTest, EffectBrowserRendersEveryEffectOfTheCategory) {
  // A category of six: four that invert, one whose new canvas is refused, one that fails.
  QDir comps(home_.filePath(QStringLiteral("Comps")));
  comps.mkpath(QStringLiteral("Tests"));
  // The digit put before each library name makes the files sort in this order, which is the order
  // of names[] below.
  const char* libraries[] = {"fxinvert",    "fxinvertu", "fxinvertparams",
                             "fxmessenger", "fxcanvas",  "fxfailer"};
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(
        QFile::link(QString::fromStdString(TestEffect(libraries[i])),
                    comps.filePath(QStringLiteral("Tests/%1%2.zdl").arg(i).arg(libraries[i]))));
  QObject context;
  WorkspaceToolHost toolHost(program_.workspace);
  ToolSwitch tools(toolHost);
  TestUi ui;
  TestView view;
  // Declared empty first because the message callback captures it by reference; the callback may
  // run only once the host has been assigned.
  std::unique_ptr<EffectHost> host;
  host = std::make_unique<EffectHost>(
      context, program_, tools, ui, view, [] { return uint64_t{0}; },
      [&host](uint32_t msg, uintptr_t wParam, intptr_t lParam) {
        return host->tool.HandleEffectMessage(msg, wParam, lParam);
      });
  TestProbe probe;
  ScanEffectFolder(host->catalog, comps.path() + QLatin1Char('/'), {0, 740, 19}, probe);
  ASSERT_EQ(host->catalog.EffectCount(), 6);
  QMenu menu;
  BuildEffectMenus(menu, host->catalog, [](int) {}, {});
  QAction* browse = nullptr;
  // The folder holds one category, so there is one submenu; its first action is what the form
  // receives as its category.
  for (QAction* item : menu.actions())
    if (item->menu()) browse = item->menu()->actions().first();
  ASSERT_NE(browse, nullptr);

  DocWindow window(program_.workspace);
  window.doc.Alloc(Pair<int>(240, 120));
  // Both coordinates fit in a byte, so every pixel differs and a shifted or mirrored result would
  // not pass.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 240; ++x) window.doc.At(x, y) = static_cast<uint32_t>(x << 16 | y << 8 | 7);
  program_.workspace.ImageForm = &window;
  program_.workspace.ActiveBuffer = &window.doc;
  const std::vector<uint32_t> image = Pixels(window.doc);

  auto form = OpenBrowser(TBrowseForm::kEffectBrowser, reinterpret_cast<intptr_t>(browse),
                          host.get(), &menu);
  ASSERT_EQ(form->Items().size(), 6);
  form->resize(900, 700);  // room for all six
  ASSERT_TRUE(ShowVisible(*form));
  // All six must be in view, or CellOf would find no cell for some of them in the loop below.
  ASSERT_EQ(VisibleRange(*form).second, 5);
  Buffer scaled;
  // The expected picture before any effect: 240 x 120 halved to fit the box, thus 120 x 60.
  ASSERT_EQ(ScaleToThumbnail(scaled, window.doc, 120, 90, true, false), 0);
  ASSERT_EQ(scaled.Width(), 120);
  ASSERT_EQ(scaled.Height(), 60);
  const QString names[] = {"Invert",    "Invert Uncropped", "Invert Params",
                           "Messenger", "Canvas",           ""};
  for (int p = 0; p < 6; ++p) {
    const TBrowseForm::Cell* cell = CellOf(*form, p);
    ASSERT_NE(cell, nullptr) << p;
    EXPECT_EQ(cell->text, names[p]) << p;
    // The failing effect keeps its cell, with neither picture nor caption, and does not stop the
    // others.
    if (p == 5) {
      EXPECT_TRUE(cell->picture.Empty());
      continue;
    }
    ASSERT_EQ(cell->picture.Width(), 120) << p;
    ASSERT_EQ(cell->picture.Height(), 60) << p;
    // Inverting flips all 24 colour bits and leaves the top byte alone; item 4, the refused
    // canvas, must show the scaled image unchanged.
    const uint32_t flip = p < 4 ? 0x00FFFFFFu : 0;
    for (int y : {0, 29, 59})
      for (int x : {0, 64, 119})
        EXPECT_EQ(cell->picture.At(x, y), scaled.At(x, y) ^ flip) << p << " " << x << "," << y;
  }
  EXPECT_EQ(Pixels(window.doc), image);  // the image itself is untouched
  EXPECT_TRUE(ui.errors.isEmpty());

  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(CellOf(*form, 3)->view, &click);
  EXPECT_EQ(form->ChosenEffect(), 3);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  // The form goes while the host, menu and window it was given still exist. The workspace pointers
  // are cleared next because program_ outlives the local window.
  form.reset();
  program_.workspace.ImageForm = nullptr;
  program_.workspace.ActiveBuffer = nullptr;
}

}  // namespace
