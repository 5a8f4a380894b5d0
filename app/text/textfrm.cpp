// The text dialog: its controls, the live preview and writing the text for good.
#include "text/textfrm.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <qdrawutil.h>

#include "comps/marscap.h"
#include "comps/tbuffer.h"
#include "document/p_udbuf.h"
#include "document/selection.h"
#include "editing/brushsave.h"
#include "editing/tools.h"
#include "help/helpinstall.h"
#include "shell/lang.h"
#include "shell/namedwidgets.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "text/fontlist.h"
#include "text/handleimage.h"
#include "text/textlayout.h"
#include "text/textrender.h"
#include "text/textvalues.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/imagefrmscroll.h"
#include "window/imagewindow.h"
#include "window/screencenter.h"

namespace {

constexpr int kHelpContext = 3100;
constexpr int kFrame = 3;  // the dialog frame the caption bar sits inside
const QString kDefaultFace = QStringLiteral("Times New Roman");

QToolButton* StyleButton(const char* name, const char* text, bool checkable = true) {
  auto* button = Named(new QToolButton, name);
  button->setText(QString::fromLatin1(text));
  button->setCheckable(checkable);
  button->setFixedSize(24, 22);
  return button;
}

QSpinBox* Spin(const char* name, int low, int high) {
  auto* spin = Named(new QSpinBox, name);
  spin->setRange(low, high);
  return spin;
}

QDoubleSpinBox* Percent(const char* name) {
  auto* spin = Named(new QDoubleSpinBox, name);
  spin->setRange(0.01, 999.99);
  spin->setDecimals(2);
  spin->setSuffix(QStringLiteral(" %"));
  return spin;
}

QGroupBox* Group(const char* name, const char* title) {
  return Named(new QGroupBox(QString::fromLatin1(title)), name);
}

// The top byte is masked off and the rest padded to six hex digits, so 0x00FF00 becomes #00ff00;
// without the padding the style sheet would read the shorter #ff00 as another colour.
void ShowSwatch(QToolButton& swatch, uint32_t rgb) {
  swatch.setStyleSheet(QStringLiteral("background-color: #%1; border: 1px solid gray;")
                           .arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}

}  // namespace

TTextForm::TTextForm(Program& program, P_icon& tool, TextToolValues& values, ToolSwitch& tools,
                     QWidget* owner)
    : QDialog(owner), program_(program), tool_(tool), values_(values), tools_(tools) {
  setObjectName(QStringLiteral("TextForm"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("Write Text"));
  setProperty("HelpContext", kHelpContext);
  // Closing destroys the dialog, so whatever must outlast it has to be in values_ by then;
  // StoreControls copies it there.
  setAttribute(Qt::WA_DeleteOnClose);
  // A default face from the start, so that face_ can be dereferenced before FontChanged has built
  // the chosen one.
  face_ = std::make_unique<SystemTextFace>(rasterkit::FontDesc());
  BuildControls();
}

TTextForm::~TTextForm() {
  // A dialog that goes away never leaves its preview in an image. The tools may be gone
  // already (the program ends): nothing is repainted.
  TakeBackPreview();
}

void TTextForm::BuildControls() {
  Cap = new TMarsCaption(this);
  Cap->setObjectName(QStringLiteral("Cap"));
  Cap->SetBorderStyle(bsToolWindow);
  const int captionBottom = Cap->Layout().caption.bottom() + 1;

  auto* client = Named(new QWidget(this), "Client");
  auto* grid = new QGridLayout(client);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(4);

  TextBox = Named(new QPlainTextEdit, "TextBox");
  TextBox->setFixedHeight(76);
  TextBox->setMinimumWidth(375);
  grid->addWidget(TextBox, 0, 0, 1, 4);

  FontGroup = Group("FontGroup", "Font");
  auto* font = new QGridLayout(FontGroup);
  FontType = Named(new QComboBox, "FontType");
  FontType->addItems(ScreenFontFamilies());
  FontSize = Spin("FontSize", 4, 999);
  BoldBtn = StyleButton("BoldBtn", "B");
  ItalicBtn = StyleButton("ItalicBtn", "I");
  UnderlineBtn = StyleButton("UnderlineBtn", "U");
  OutlineBtn = StyleButton("OutlineBtn", "O");
  ShadowBtn = StyleButton("ShadowBtn", "S");
  font->addWidget(FontType, 0, 0, 1, 4);
  font->addWidget(FontSize, 0, 4);
  auto* styles = new QHBoxLayout;
  for (QToolButton* button : {BoldBtn, ItalicBtn, UnderlineBtn, OutlineBtn, ShadowBtn})
    styles->addWidget(button);
  styles->addStretch();
  font->addLayout(styles, 1, 0, 1, 5);
  grid->addWidget(FontGroup, 1, 0, 1, 2);

  ShadowGroup = Group("ShadowGroup", "Shadow");
  auto* shadow = new QHBoxLayout(ShadowGroup);
  ShDepth = Spin("ShDepth", 1, 999);
  ShColor = StyleButton("ShColor", "", false);
  // The swatch has no clicked connection: eventFilter takes its mouse presses, because the left
  // button and the others lead to different places.
  ShColor->installEventFilter(this);
  shadow->addWidget(ShDepth);
  shadow->addWidget(ShColor);
  grid->addWidget(ShadowGroup, 1, 2);

  SizeGroup = Group("SizeGroup", "Size");
  auto* size = new QVBoxLayout(SizeGroup);
  SizeX = Percent("SizeX");
  SizeY = Percent("SizeY");
  size->addWidget(SizeX);
  size->addWidget(SizeY);
  grid->addWidget(SizeGroup, 1, 3, 2, 1);

  PositionGroup = Group("PositionGroup", "Position");
  auto* position = new QHBoxLayout(PositionGroup);
  TextXPos = Spin("TextXPos", -16383, 16383);
  TextYPos = Spin("TextYPos", -16383, 16383);
  position->addWidget(TextXPos);
  position->addWidget(TextYPos);
  grid->addWidget(PositionGroup, 2, 0);

  ParagraphGroup = Group("ParagraphGroup", "Paragraph");
  auto* paragraph = new QHBoxLayout(ParagraphGroup);
  LeftAlBtn = StyleButton("LeftAlBtn", "L");
  CenterAlBtn = StyleButton("CenterAlBtn", "C");
  RightAlBtn = StyleButton("RightAlBtn", "R");
  JustifiedBtn = StyleButton("JustifiedBtn", "J");
  alignButtons_ = new QButtonGroup(this);
  // The ids 1 to 4 stand for left, centre, right and justified. They are what idClicked hands to
  // AlBtnsClick, what values_.alignment keeps and what FormShow looks the button up by, so the
  // order of this list must not change.
  int tag = 1;
  for (QToolButton* button : {LeftAlBtn, CenterAlBtn, RightAlBtn, JustifiedBtn}) {
    alignButtons_->addButton(button, tag++);
    paragraph->addWidget(button);
  }
  Spacing = Spin("Spacing", 1, 512);
  paragraph->addWidget(Spacing);
  grid->addWidget(ParagraphGroup, 2, 1, 1, 2);

  HandleGroup = Group("HandleGroup", "Handle");
  auto* handle = new QHBoxLayout(HandleGroup);
  HandleImg = new HandleImage;
  handle->addWidget(HandleImg, 0, Qt::AlignCenter);
  grid->addWidget(HandleGroup, 0, 4, 2, 1);

  auto* buttons = new QVBoxLayout;
  OkBtn = Named(new QPushButton(QStringLiteral("&Ok")), "OkBtn");
  HelpBtn = Named(new QPushButton(QStringLiteral("&Help")), "HelpBtn");
  CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel")), "CancelBtn");
  // Enter pressed in another control must not press Ok, since that would write the text into the
  // image.
  OkBtn->setAutoDefault(false);
  // The help operation is optional; HelpBtnClick calls it without asking again and relies on the
  // button being disabled where it is absent.
  HelpBtn->setEnabled(program_.units.Has<op::ShowHelp>());
  for (QPushButton* button : {OkBtn, HelpBtn, CancelBtn}) buttons->addWidget(button);
  grid->addLayout(buttons, 2, 4);

  ShColPopup = Named(new QMenu(this), "ShColPopup");
  QAction* dialog =
      ShColPopup->addAction(QStringLiteral("&Color dialog"), this, &TTextForm::ColSelDlg1Click);
  ShColPopup->setDefaultAction(dialog);
  ShColPopup->addSeparator();
  ShColPopup->addAction(QStringLiteral("&Drawing Color"), this, &TTextForm::GetDrawCol1Click);
  ShColPopup->addAction(QStringLiteral("&Background Color"), this, &TTextForm::GetBgndCol1Click);
  ShColPopup->addAction(QStringLiteral("&Pick from image"), this, &TTextForm::PickaColor1Click);

  // Makes a slot that remembers its control, so that FontChanged can tell a change of Spacing from
  // the others. The connections come after the ranges and font names are set, as filling a control
  // can already change its value and would start a preview too early.
  const auto changed = [this](QObject* sender) { return [this, sender] { FontChanged(sender); }; };
  connect(TextBox, &QPlainTextEdit::textChanged, this, changed(TextBox));
  connect(FontType, &QComboBox::currentIndexChanged, this, changed(FontType));
  for (QSpinBox* spin : {FontSize, ShDepth, TextXPos, TextYPos, Spacing})
    connect(spin, &QSpinBox::valueChanged, this, changed(spin));
  for (QDoubleSpinBox* spin : {SizeX, SizeY})
    connect(spin, &QDoubleSpinBox::valueChanged, this, changed(spin));
  for (QToolButton* button : {BoldBtn, ItalicBtn, UnderlineBtn, OutlineBtn, ShadowBtn})
    connect(button, &QToolButton::toggled, this, changed(button));
  // idClicked comes from clicks only, not from setChecked, so FormShow can check the stored button
  // without running AlBtnsClick.
  connect(alignButtons_, &QButtonGroup::idClicked, this, &TTextForm::AlBtnsClick);
  HandleImg->OnMouseDown = [this](int x, int y) { HandleImgMouseDown(x, y); };
  connect(OkBtn, &QPushButton::clicked, this, &TTextForm::OkBtnClick);
  connect(HelpBtn, &QPushButton::clicked, this, &TTextForm::HelpBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QWidget::close);

  client->adjustSize();
  client->move(kFrame, captionBottom);
  setFixedSize(client->width() + 2 * kFrame, captionBottom + client->height() + kFrame);
}

// Changes the colour and the swatch but not the preview; the menu and dialog handlers call
// FontChanged afterwards to redraw the text.
void TTextForm::SetShadowColor(uint32_t rgb) {
  shadowColor_ = rgb & 0xFFFFFF;
  ShowSwatch(*ShColor, shadowColor_);
}

// Moves both coordinates as one step: with the flag set, FontChanged ignores the two valueChanged
// signals, and no preview appears at the new x with the old y. The earlier flag value is put back
// instead of false because FormShow calls this while it is filling the controls. Redrawing is left
// to the caller.
void TTextForm::SetPosition(int32_t x, int32_t y) {
  const bool was = values_.updating;
  values_.updating = true;
  TextXPos->setValue(x);
  TextYPos->setValue(y);
  values_.updating = was;
}

void TTextForm::PlaceBesideText() {
  auto* window = qobject_cast<TImageForm*>(program_.workspace.ImageForm);
  if (window == nullptr) return;
  // Uses the anchor and block size that ShowTextPreview last measured, so the dialog is placed by
  // the text as it was last laid out.
  const rasterkit::Rect block =
      BlockRect(values_.handle, TextAnchorX, TextAnchorY, TextBlockWidth, TextBlockHeight);
  const double zoom = window->ZoomFactor;
  // Scales image pixels to window pixels, rounding outwards so that partly covered pixels count.
  // The block's right and bottom are inclusive, hence the + 1: at zoom 1.5 a block from 3 to 9
  // runs from floor(4.5) = 4 to ceil(15) = 15, 11 pixels wide. An empty block still gets a size of
  // 1.
  const QPoint topLeft(static_cast<int>(std::floor(block.left * zoom)),
                       static_cast<int>(std::floor(block.top * zoom)));
  const QPoint end(static_cast<int>(std::ceil((block.right + 1) * zoom)),
                   static_cast<int>(std::ceil((block.bottom + 1) * zoom)));
  QRect text(window->ShowBuf->mapToGlobal(topLeft),
             QSize(std::max(end.x() - topLeft.x(), 1), std::max(end.y() - topLeft.y(), 1)));
  // Only the part in the window's view can be seen. Beside the whole view where there is
  // room, so that the text stays in sight as it grows; else beside the text.
  const QWidget* viewport = window->MaxSize->viewport();
  const QRect visible(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
  if (text.intersects(visible)) text &= visible;
  const QRect work = WorkAreaOnScreen(program_.workspace);
  const QPoint besideView = BesideArea(visible, size(), work);
  // If the place found beside the view still overlaps the view, there was no room for it on the
  // screen, and the place beside the visible text is taken instead.
  move(QRect(besideView, size()).intersects(visible) ? BesideArea(text, size(), work) : besideView);
}

void TTextForm::FormShow() {
  ApplySection(program_.language, QStringLiteral("[TextForm]"));
  Cap->SetApplicationName(windowTitle());
  const ImageWorkspace& workspace = program_.workspace;
  if (workspace.ActiveCaptionColor.isValid()) Cap->SetActiveEndColor(workspace.ActiveCaptionColor);
  if (workspace.InactiveCaptionColor.isValid())
    Cap->SetInactiveEndColor(workspace.InactiveCaptionColor);
  move(RememberedOrCentred(program_.workspace, values_.formLeft, values_.formTop, size()));

  // While this flag is set FontChanged returns at once; otherwise each control filled below would
  // rebuild the face and redraw the preview from half-loaded values.
  values_.updating = true;
  TextBox->setPlainText(values_.text);
  FontSize->setValue(values_.fontSize);
  // One bit for each style, in the layout StoreControls writes: 5 means bold and underlined.
  const int bits = values_.styleBits;
  BoldBtn->setChecked(bits & 1);
  ItalicBtn->setChecked(bits & 2);
  UnderlineBtn->setChecked(bits & 4);
  OutlineBtn->setChecked(bits & 8);
  ShadowBtn->setChecked(bits & 16);
  SetShadowColor(values_.shadowColor);
  ShDepth->setValue(values_.shadowDepth);
  SizeX->setValue(values_.sizeX);
  SizeY->setValue(values_.sizeY);
  // An index of -1 means that no font has been chosen yet. Only then is the text placed at the
  // middle of the image, at (320, 240) for one of 640 by 480.
  if (values_.fontIndex == -1) {
    // The default face, or what fontconfig puts in its place.
    int index = FontType->findText(kDefaultFace);
    // If this name is missing from the list too, the index stays -1, the box shows no font and
    // FontChanged leaves the family at its default.
    if (index < 0) index = FontType->findText(MatchFontFamily(kDefaultFace));
    FontType->setCurrentIndex(index);
    values_.fontIndex = index;
    const UDBuffer* doc = tools_.Host().Document();
    if (doc != nullptr) SetPosition(doc->Width() / 2, doc->Height() / 2);
    // Has to be cleared before the call, which would otherwise return at once. FontChanged then
    // builds the face, measures the first line spacing and shows the preview.
    values_.updating = false;
    FontChanged(FontType);
  } else {
    // The list may be shorter than when the index was stored: index 40 in a list of 30 fonts
    // selects the last one, 29. An empty list gives -1, no selection.
    FontType->setCurrentIndex(
        std::min(values_.fontIndex, static_cast<int32_t>(FontType->count()) - 1));
    SetPosition(values_.textX, values_.textY);
    Spacing->setValue(values_.lineSpacing);
  }
  if (QAbstractButton* button = alignButtons_->button(values_.alignment)) button->setChecked(true);
  HandleImg->SetHandle(values_.handle);
  // At level 0 the advanced controls are only hidden. They keep their values, and Style() goes on
  // reading them, so a stored outline or shadow still applies.
  const bool expert = program_.settings.Level != 0;
  for (QWidget* control :
       {static_cast<QWidget*>(OutlineBtn), static_cast<QWidget*>(ShadowBtn),
        static_cast<QWidget*>(ShadowGroup), static_cast<QWidget*>(SizeGroup),
        static_cast<QWidget*>(ParagraphGroup), static_cast<QWidget*>(HandleGroup)})
    control->setVisible(expert);
}

// Gathers the layout settings afresh from the controls at each call. Alignment comes from values_,
// where AlBtnsClick puts it, and the shadow colour is not part of the style: ShowTextPreview
// passes it on with the other colours.
TextStyle TTextForm::Style() const {
  TextStyle style;
  style.sizeX = SizeX->value();
  style.sizeY = SizeY->value();
  style.antiAlias = program_.settings.AntiAlias;
  style.outline = OutlineBtn->isChecked();
  style.shadow = ShadowBtn->isChecked();
  style.shadowDepth = ShDepth->value();
  style.spacing = Spacing->value();
  style.alignment = values_.alignment;
  return style;
}

// The common path for a changed text, font, size, position or shadow: it takes the old preview
// away, builds a new face from the controls, measures the line spacing again and shows the new
// preview. Clearing troubleShown_ lets a warning appear again for the new settings.
void TTextForm::FontChanged(const QObject* sender) {
  if (values_.updating) return;
  HideTextPreview();
  troubleShown_ = false;
  rasterkit::FontDesc font;
  if (!FontType->currentText().isEmpty()) font.family = FontType->currentText().toStdString();
  // With anti-aliasing the face is made at twice the point size: 12 points become 24, which is 32
  // pixels instead of 16. The clamp keeps large sizes within the font height limit.
  const int32_t points = static_cast<int32_t>(
      std::trunc(FontSize->value() * (program_.settings.AntiAlias ? 2.0 : 1.0)));
  font.height = std::clamp(PointsToPixels(points), 1, rasterkit::kMaxFontHeight);
  font.weight = BoldBtn->isChecked() ? 700 : 400;
  font.italic = ItalicBtn->isChecked();
  font.underline = UnderlineBtn->isChecked();
  face_ = std::make_unique<SystemTextFace>(font);
  // A spacing typed by the user is kept only on its own change; a change from any other control,
  // even the text or the position, replaces it with the measured line height.
  if (sender != Spacing) {
    try {
      // Measured before the flag is set, so an exception here cannot leave updating switched on.
      // The flag then keeps setValue from calling FontChanged a second time.
      const int32_t height = TextLineHeight(*face_, Style());
      values_.updating = true;
      Spacing->setValue(height);
      values_.updating = false;
    } catch (const std::exception&) {
      // No face to measure with: the preview below stays away as well.
    }
  }
  ShowTextPreview();
}

// Does not go through FontChanged: the face stays the same, and a line spacing set by the user
// survives a change of alignment.
void TTextForm::AlBtnsClick(int tag) {
  HideTextPreview();
  values_.alignment = tag;
  troubleShown_ = false;
  ShowTextPreview();
}

void TTextForm::HandleImgMouseDown(int x, int y) {
  const int32_t cell = HandleImage::CellAt(x, y);
  // A negative cell is a click outside the cells, and the current cell needs no redraw.
  if (cell < 0 || cell == values_.handle) return;
  HandleImg->SetHandle(cell);
  HideTextPreview();
  values_.handle = cell;
  troubleShown_ = false;
  ShowTextPreview();
}

void TTextForm::ShadowColMouseDown(bool leftButton, QPoint globalAt) {
  if (leftButton)
    ColSelDlg1Click();
  else
    ShColPopup->popup(globalAt);
}

void TTextForm::ColSelDlg1Click() {
  const QColor chosen = QColorDialog::getColor(QColor::fromRgb(shadowColor_), this,
                                               Translate(QStringLiteral("SelShadCol")));
  // A cancelled colour dialog returns an invalid colour; the old one then stays.
  if (!chosen.isValid()) return;
  SetShadowColor(chosen.rgb());
  FontChanged(ShColor);
}

void TTextForm::GetDrawCol1Click() {
  SetShadowColor(tools_.Host().Color(false));
  FontChanged(ShColor);
}

void TTextForm::GetBgndCol1Click() {
  SetShadowColor(tools_.Host().Color(true));
  FontChanged(ShColor);
}

// Chooses no colour here: it resets placed and switches the tool's display name, and the shadow
// colour stays as it is until SetShadowColor is called.
void TTextForm::PickaColor1Click() {
  values_.placed = 0;
  SetDisplayName(tool_, QStringLiteral("TextPC"));
}

// Puts back the pixels under the preview without repainting, and returns the document that now
// needs it, or null if there is nothing to repaint. The state is cleared first, so a second call
// does nothing. The destructor uses this directly, HideTextPreview adds the repainting.
UDBuffer* TTextForm::TakeBackPreview() {
  if (!previewShown_) return nullptr;
  previewShown_ = false;
  ImageWindow* window = previewWindow_;
  previewWindow_ = nullptr;
  if (window == nullptr) {
    // The image the preview was drawn into has gone with its window.
    Working(program_).StampSave.Free();
    return nullptr;
  }
  RestoreUnderBrush(Working(program_).StampSave, window->Document());
  return &window->Document();
}

void TTextForm::HideTextPreview() {
  // The bounds are read before the saved pixels are handed over for restoring, since they are
  // still needed for the repaint. They are inclusive, while the repaint takes an exclusive right
  // and bottom, hence the + 1.
  const rasterkit::Rect kept = Working(program_).StampSave.Bounds();
  if (UDBuffer* doc = TakeBackPreview())
    tools_.Host().InvalidateImageRect(*doc, kept.left, kept.top, kept.right + 1, kept.bottom + 1);
}

// Draws the text straight into the image after saving the pixels under it in StampSave. OkBtnClick
// uses the same path to write the text for good and then merely forgets the saved pixels.
void TTextForm::ShowTextPreview() {
  // The old preview must go first: StampSave holds one area, and saving over a preview still drawn
  // would keep its glyphs as if they were part of the image.
  HideTextPreview();
  WorkingDocuments& working = Working(program_);
  UDBuffer* doc = tools_.Host().Document();
  ImageWindow* window = program_.workspace.ImageForm;
  // Draws only if the current window shows the document the tools work on, because TakeBackPreview
  // later restores through the window remembered here.
  if (doc == nullptr || window == nullptr || &window->Document() != doc) return;
  TextTrouble trouble;
  try {
    const QStringList lines = SplitTextLines(TextBox->toPlainText());
    const TextStyle style = Style();
    // Size and anchor are stored even when there are no lines to draw, as PlaceBesideText reads
    // them.
    TextBlockWidth = TextWidth(*face_, style, lines);
    TextBlockHeight = TextHeight(*face_, style, lines);
    TextAnchorX = TextXPos->value();
    TextAnchorY = TextYPos->value();
    if (lines.isEmpty()) return;
    const rasterkit::Rect block =
        BlockRect(values_.handle, TextAnchorX, TextAnchorY, TextBlockWidth, TextBlockHeight);
    // Without saved pixels the preview could not be taken back, so nothing is drawn.
    if (!SaveUnderBrush(working.StampSave, *doc, block.left, block.top, block.right, block.bottom))
      return;
    // Set before drawing, not after: if RenderText throws halfway, HideTextPreview in the handler
    // finds the preview marked as shown and restores what was covered.
    previewShown_ = true;
    previewWindow_ = window;
    const TextColors colors{tools_.Host().Color(false) & 0xFFFFFF,
                            tools_.Host().Color(true) & 0xFFFFFF, shadowColor_};
    // Tools draw into the visible part of the current image where the view limits them.
    rasterkit::Buffer& target =
        working.VisibleArea.Empty() ? static_cast<rasterkit::Buffer&>(*doc) : working.VisibleArea;
    trouble =
        RenderText(target, block.left, block.top, lines, *face_, style, TextBlockWidth, colors);
  } catch (const std::exception&) {
    // A face that cannot be opened draws nothing; whatever was drawn goes again.
    HideTextPreview();
    return;
  }
  const rasterkit::Rect kept = working.StampSave.Bounds();
  tools_.Host().InvalidateImageRect(*doc, kept.left, kept.top, kept.right + 1, kept.bottom + 1);
  // The dirty rectangle takes inclusive edges, unlike the repaint above. OkBtnClick reads it
  // afterwards to cut the undo record down to the written area.
  tools_.ExtendDirtyRect(kept.left, kept.top, kept.right, kept.bottom);
  ReportTrouble(trouble.fontTooBig, trouble.justifiedTooWide);
}

void TTextForm::ReportTrouble(bool fontTooBig, bool tooWide) {
  // One warning for each setting: troubleShown_ holds back repeats while the same preview is
  // redrawn, until a changed control, alignment or handle clears it. If both troubles occur, only
  // the font size is reported.
  if ((!fontTooBig && !tooWide) || troubleShown_) return;
  troubleShown_ = true;
  const QString key = fontTooBig ? QStringLiteral("FontTooBig") : QStringLiteral("JustifyTooWide");
  // Told once the preview is complete, never from inside a drag's redraw.
  QTimer::singleShot(0, this,
                     [key] { ShowMessageByKey(key, QStringLiteral("Err"), MessageKind::Warning); });
}

// Writes the text by recording the image without it, drawing it through ShowTextPreview and then
// dropping the saved pixels. The order matters: the preview has to be gone before PushUndo, or
// undoing would bring back an image that already contains the text.
void TTextForm::OkBtnClick() {
  HideTextPreview();
  ToolSwitch& tools = tools_;
  UDBuffer* doc = tools.Host().Document();
  if (doc == nullptr) return;
  const QStringList lines = SplitTextLines(TextBox->toPlainText());
  int32_t height = 0;
  // An empty rectangle, since its right and bottom lie before its left and top.
  rasterkit::Rect block(0, 0, -1, -1);
  try {
    const TextStyle style = Style();
    height = TextHeight(*face_, style, lines);
    block = BlockRect(values_.handle, TextXPos->value(), TextYPos->value(),
                      TextWidth(*face_, style, lines), height);
  } catch (const std::exception&) {
    // A face that cannot be measured cannot be drawn either; leaving here keeps the undo list and
    // the image as they were.
    return;
  }
  // A text that would change nothing records nothing.
  if (lines.isEmpty() || Intersection(block, doc->Bounds()).Empty()) {
    // The preview was taken down at the start and is put back, as the dialog stays open with the
    // same text.
    ShowTextPreview();
    return;
  }
  Deselect(program_.units, *doc, true);
  const bool recorded =
      PushUndo(*program_.undo, *doc, QStringLiteral("TextIcon"), nullptr, -1, 0, 0, 0);
  // Emptied so that the rectangle covers nothing but the drawing that follows.
  tools.ResetDirtyRect();
  ShowTextPreview();
  if (recorded) {
    const DirtyRect& dirty = tools.Dirty;
    // An empty rectangle means that ShowTextPreview left without drawing, so the undo step just
    // pushed is removed again. Otherwise the step is cropped to the part the text touched.
    if (dirty.Empty())
      PopUndoHead(*doc);
    else
      CropTopUndo(*doc, dirty.minX, dirty.minY, dirty.maxX, dirty.maxY);
  }
  // Read before the flag is cleared below; it tells whether the text really got into the image and
  // so whether the change count goes up.
  const bool written = previewShown_;
  // The drawn text stays: what it covered is forgotten instead of put back.
  previewShown_ = false;
  previewWindow_ = nullptr;
  Working(program_).StampSave.Free();
  // Prepares the next text directly below this one: a block 32 pixels high written at y = 40 moves
  // the position to 72. The flag keeps the two changes from starting previews of the old text at
  // its new place.
  values_.updating = true;
  TextYPos->setValue(TextYPos->value() + height);
  TextBox->clear();
  values_.updating = false;
  if (written) ++doc->changeCount;
  tools.Host().ImageChanged();
}

void TTextForm::HelpBtnClick() { program_.units.Call<op::ShowHelp>(kHelpContext); }

// The counterpart of FormShow. Alignment and handle are missing here because their click handlers
// write them to values_ at once.
void TTextForm::StoreControls() {
  values_.text = TextBox->toPlainText();
  values_.fontIndex = FontType->currentIndex();
  values_.fontSize = FontSize->value();
  values_.lineSpacing = Spacing->value();
  values_.shadowDepth = ShDepth->value();
  values_.textX = TextXPos->value();
  values_.textY = TextYPos->value();
  values_.styleBits = (BoldBtn->isChecked() ? 1 : 0) | (ItalicBtn->isChecked() ? 2 : 0) |
                      (UnderlineBtn->isChecked() ? 4 : 0) | (OutlineBtn->isChecked() ? 8 : 0) |
                      (ShadowBtn->isChecked() ? 16 : 0);
  values_.shadowColor = shadowColor_;
  values_.sizeX = static_cast<float>(SizeX->value());
  values_.sizeY = static_cast<float>(SizeY->value());
  values_.formLeft = x();
  values_.formTop = y();
}

void TTextForm::FormClose() {
  StoreControls();
  // Choosing the previous tool may close this dialog again; the flag stops a second round from
  // switching tools once more. The controls are stored before the test, so that also happens when
  // closing is already set.
  if (closing) return;
  closing = true;
  tools_.SelectPreviousTool(true);
}

void TTextForm::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TTextForm::keyPressEvent(QKeyEvent* event) {
  // Escape goes through close(), so that closeEvent stores the controls and gives the previous
  // tool back, just as Cancel does.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TTextForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The window is frameless, so its raised edge has to be drawn here; the client area leaves
  // kFrame pixels free for it.
  qDrawWinPanel(&painter, rect(), palette(), false);
}

bool TTextForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ShColor && event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    ShadowColMouseDown(press->button() == Qt::LeftButton, press->globalPosition().toPoint());
    // The press is used up here, so the button itself never sees it and does not go down.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
