// The effect dialog's form: fixed controls, layout and placement, the instant preview,
// the buttons, the keyboard and closing.
#include "effects/compform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <qdrawutil.h>

#include "comps/marscap.h"
#include "comps/tbuffer.h"
#include "effects/effecthost.h"
#include "effects/effectnames.h"
#include "help/helpinstall.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"

namespace {

// Shows one effect's dialog and passes what the user does in it to host_.tool. Open stores the
// effect index and lays the form out for it, Close frees the rows and thumbnail buffers, and the
// same form serves the next effect. source_ keeps the untouched small image and output_ the result
// on display; RenderThumbnail runs the effect from one to the other. Keys pass through eventFilter
// to FormKeyDown before a control sees them, and during a run they can only ask it to stop.
constexpr int kFrame = 3;  // the dialog frame around the caption bar and the client

// The zero tops in the callers' bounds are placeholders, since LayoutEffectDialog moves the
// buttons to their rows. A null hint leaves the button without a tooltip.
QPushButton* AddButton(QWidget& client, const char* name, const char* text, const char* hint,
                       QRect bounds) {
  auto* button = new QPushButton(QString::fromLatin1(text), &client);
  button->setObjectName(QLatin1String(name));
  if (hint) button->setToolTip(QString::fromLatin1(hint));
  button->setGeometry(bounds);
  return button;
}

bool IsArrow(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Keys a spin edit keeps: digits of both rows, the period and the keypad's plus and minus.
bool IsNumberKey(const QKeyEvent& key) {
  const int k = key.key();
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return true;
  if (k == Qt::Key_Period) return true;
  // Plus and minus count only with the keypad modifier; those of the main keyboard fall through to
  // the hot keys.
  return (key.modifiers() & Qt::KeypadModifier) && (k == Qt::Key_Plus || k == Qt::Key_Minus);
}

// Keys an editing control keeps.
bool IsEditingKey(int k) {
  return IsArrow(k) || k == Qt::Key_Backspace || k == Qt::Key_Home || k == Qt::Key_End ||
         k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_Clear || k == Qt::Key_Delete;
}

}  // namespace

TCompForm::TCompForm(EffectHost& host, EffectUi& ui, CompFormHooks hooks)
    : host_(host), ui_(ui), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("CompForm"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowModality(Qt::NonModal);
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);

  Cap = new TMarsCaption(this);
  Cap->setObjectName(QStringLiteral("Cap"));
  Cap->SetBorderStyle(bsSingle);
  Cap->SetBorderIcons(biSystemMenu);

  Client = new QWidget(this);
  Client->setObjectName(QStringLiteral("Client"));
  QWidget& client = *Client;
  CopyrightMessage = new QLabel(&client);
  CopyrightMessage->setObjectName(QStringLiteral("CopyrightMessage"));
  QFont arial(QStringLiteral("Arial"));
  arial.setPixelSize(9);
  CopyrightMessage->setFont(arial);
  OkBtn = AddButton(client, "OkBtn", "&Ok", "Accept Effect", {2, 0, 40, 21});
  OkBtn->setDefault(true);
  PreviewBtn = AddButton(client, "PreviewBtn", "&Preview", "Full Preview", {67, 0, 62, 21});
  CancelBtn = AddButton(client, "CancelBtn", "&Cancel", "Abandon Effect", {184, 0, 56, 21});
  PresetBtn = AddButton(client, "PresetBtn", "P&reset", "Original Settings", {132, 0, 53, 21});
  HelpBtn = AddButton(client, "HelpBtn", "&Help", nullptr, {188, 0, 52, 21});
  BrowseBtn = AddButton(client, "BrowseBtn", "&Browse", nullptr, {2, 0, 62, 21});
  InstPreview = new QCheckBox(QStringLiteral("Inst Prev"), &client);
  InstPreview->setObjectName(QStringLiteral("InstPreview"));
  InstPreview->setToolTip(QStringLiteral("Display Instant Preview"));
  InstPreview->setChecked(true);
  // The check box takes focus from a click but is no stop for the Tab key.
  InstPreview->setFocusPolicy(Qt::ClickFocus);
  InstPreview->setGeometry(244, 0, 104, 17);
  InstPreviewBuf = new TBuffer(&client);
  InstPreviewBuf->setObjectName(QStringLiteral("InstPreviewBuf"));
  InstPreviewBuf->installEventFilter(this);

  connect(OkBtn, &QPushButton::clicked, this, [this] { host_.tool.OkBtnClick(); });
  connect(PreviewBtn, &QPushButton::clicked, this, [this] { host_.tool.PreviewBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { host_.tool.CancelBtnClick(); });
  connect(PresetBtn, &QPushButton::clicked, this, &TCompForm::PresetBtnClick);
  connect(HelpBtn, &QPushButton::clicked, this, &TCompForm::HelpBtnClick);
  connect(BrowseBtn, &QPushButton::clicked, this, &TCompForm::BrowseBtnClick);
  connect(InstPreview, &QCheckBox::clicked, this, &TCompForm::InstPreviewClick);

  ApplySection(host_.program.language, QStringLiteral("[CompForm]"));
  const ImageWorkspace& workspace = host_.program.workspace;
  // An invalid colour means that none was set, and the caption bar keeps its own.
  if (workspace.ActiveCaptionColor.isValid()) Cap->SetActiveEndColor(workspace.ActiveCaptionColor);
  if (workspace.InactiveCaptionColor.isValid())
    Cap->SetInactiveEndColor(workspace.InactiveCaptionColor);
  // Runs last, so that all fixed controls exist. A widget reached twice is still filtered once,
  // since installing the same filter again only moves it to the front.
  for (QWidget* widget : Client->findChildren<QWidget*>()) WatchInput(widget);
}

TCompForm::~TCompForm() { ClearRows(); }

const ZDLDSTR& TCompForm::Effect() const { return host_.catalog.Effect(effectIndex_); }

int TCompForm::NonClientHeight() const { return Cap->Layout().caption.bottom() + 1 + kFrame; }

void TCompForm::WatchInput(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

// EnableEffectDialog undoes the state a stopped or finished run may have left, such as the Stop
// text. It runs while there are no rows yet; LayoutEffectDialog creates them afterwards.
void TCompForm::Open(int effectIndex) {
  ClearRows();
  effectIndex_ = effectIndex;
  closing_ = false;
  EnableEffectDialog(true);
  LayoutEffectDialog();
}

void TCompForm::Show() {
  show();
  raise();
  activateWindow();
}

void TCompForm::Close() {
  // Set before anything else, so that a close event arriving from here on is accepted without
  // cancelling the effect again.
  closing_ = true;
  hide();
  ClearRows();
  // The view points at output_, so it has to let go before the buffer is freed.
  InstPreviewBuf->SetBuffer(nullptr);
  source_.Free();
  output_.Free();
  ui_.UseProgramHelp();
}

void TCompForm::LayoutEffectDialog() {
  const ZDLDSTR& effect = Effect();
  const QString caption = TranslateName(DescriptorText(effect.name));
  setWindowTitle(caption);
  Cap->SetApplicationName(caption);
  CopyrightMessage->setText(DescriptorText(effect.copyright));
  CopyrightMessage->setToolTip(DescriptorText(effect.contact));

  const int n = NonClientHeight();
  const auto kinds = DialogRowKinds(effect.parText, host_.program.settings.Level);
  const UDBuffer* doc = host_.tool.Document();
  // Without a document a size of 1 by 1 stands in, so the layout never works with an empty image.
  const QSize image = doc ? QSize(doc->Width(), doc->Height()) : QSize(1, 1);
  geometry_ =
      LayoutEffectDialogGeometry(n, ParameterRowsHeight(kinds), effect.HasOption('W'), image);
  // The form is reused, so everything the previous effect showed is hidden first and then shown
  // again as this effect needs it.
  for (QWidget* fixed :
       std::initializer_list<QWidget*>{InstPreviewBuf, InstPreview, OkBtn, PreviewBtn, CancelBtn,
                                       PresetBtn, HelpBtn, BrowseBtn, CopyrightMessage})
    fixed->hide();
  if (geometry_.thumbnail) {
    InstPreviewBuf->setGeometry(geometry_.thumbnailBounds);
    InstPreview->show();
    const QSize thumb = geometry_.thumbnailBounds.size();
    source_.Alloc(rasterkit::Pair<int>(thumb.width(), thumb.height()));
    output_.Alloc(rasterkit::Pair<int>(thumb.width(), thumb.height()));
    // The thumbnail starts from the image as it was before the effect, not from a document that
    // may already show a preview.
    if (!host_.tool.before.Empty())
      source_.Scale(host_.tool.before, rasterkit::Pair<int>(0, 0),
                    rasterkit::Pair<int>(thumb.width(), thumb.height()), 0xFFFFFFFFu, 0);
    // Until the first run the thumbnail shows the plain image.
    output_.Copy(source_, rasterkit::Pair<int>(0, 0), 0xFFFFFFFFu);
    InstPreviewBuf->SetBuffer(&output_);
    // The buffers are filled even when the box is unchecked, so checking it later needs no new
    // layout.
    InstPreviewBuf->setVisible(InstPreview->isChecked());
  }
  const int y0 = geometry_.buttonsTop;
  for (QPushButton* button : {PreviewBtn, BrowseBtn, PresetBtn, HelpBtn})
    button->move(button->x(), y0);
  CopyrightMessage->setGeometry(3, geometry_.copyrightTop, kRowWidth - 4, 12);
  InstPreview->move(InstPreview->x(), geometry_.instPreviewTop);
  for (QPushButton* button : {OkBtn, CancelBtn}) button->move(button->x(), geometry_.okCancelTop);
  PreviewBtn->setVisible(effect.HasOption('P'));
  for (QWidget* shown :
       std::initializer_list<QWidget*>{OkBtn, CancelBtn, PresetBtn, HelpBtn, CopyrightMessage})
    shown->show();
  BrowseBtn->setVisible(BrowseItem() != 0);
  HelpBtn->setEnabled(host_.program.units.Has<op::ShowHelp>());

  const QSize size = geometry_.size;
  // n covers the caption and one frame width. With n = 23 and a form 200 high the client starts at
  // 20 and is 177 high, ending at 197 and leaving 3 pixels for the lower frame.
  Client->setGeometry(kFrame, n - kFrame, size.width() - 2 * kFrame, size.height() - n);
  setFixedSize(size);
  // A missing hook falls back to a rectangle of the dialog's own size at the origin, and a missing
  // screen area to the view.
  const QRect view = hooks_.viewOnScreen ? hooks_.viewOnScreen() : QRect(QPoint(0, 0), size);
  const QRect area = hooks_.screenArea ? hooks_.screenArea() : view;
  move(PlaceEffectDialog(view, size, area));

  int top = kFirstRowTop;
  for (int i = 0; i < kMaxEffectParams; ++i) CreateParameterRow(i, top, kRowWidth);
  setProperty("HelpContext", effect.helpContext);
}

// Finds the menu category that holds the current effect and returns its first action's address as
// an integer for openBrowser. Zero means there is nothing to browse, and the button is hidden.
intptr_t TCompForm::BrowseItem() const {
  // Browse leads to the effect browser: without one it stays hidden.
  if (!hooks_.imageMenu || !hooks_.openBrowser || !host_.program.units.Has<op::EffectBrowse>() ||
      effectIndex_ < 0)
    return 0;
  for (QAction* item : hooks_.imageMenu->actions()) {
    if (!item->property("EffectItem").toBool() || item->property("Tag").toInt() == -1) continue;
    QMenu* category = item->menu();
    // An effect placed directly in the menu has no category around it, so finding it there ends
    // the search with 0.
    if (!category) {
      if (item->property("Tag").toInt() == effectIndex_) return 0;
      continue;
    }
    const QList<QAction*> items = category->actions();
    // The search starts at the third action, so the first two never match. Separators need their
    // own test: an unset Tag reads as 0, which would pass for effect 0.
    for (qsizetype k = 2; k < items.size(); ++k)
      if (items[k]->property("Tag").toInt() == effectIndex_ && !items[k]->isSeparator())
        return reinterpret_cast<intptr_t>(items.first());
  }
  return 0;
}

bool TCompForm::ShowsThumbnail() { return geometry_.thumbnail && InstPreview->isChecked(); }

// Lends the shared effect record to the small image, runs the effect and repaints. It needs
// buffers from LayoutEffectDialog and does nothing when the thumbnail is hidden or empty.
void TCompForm::RenderThumbnail() {
  // A full-size run owns the record until it returns.
  if (!ShowsThumbnail() || source_.Empty() || host_.tool.Running()) return;
  const UDBuffer* doc = host_.tool.Document();
  // Target and canvas are the same buffer, so each run starts from a fresh copy; otherwise one
  // result would be laid over the last.
  output_.Copy(source_, rasterkit::Pair<int>(0, 0), 0xFFFFFFFFu);
  EffectRecord& r = host_.record.record;
  r.src = source_.pixels;
  r.dst = r.canvas = output_.pixels;
  r.width = r.canvas_width = output_.Width();
  r.height = r.canvas_height = output_.Height();
  r.left = r.top = 0;
  // Edges are inclusive: a thumbnail 100 pixels wide has right = 99.
  r.right = output_.Width() - 1;
  r.bottom = output_.Height() - 1;
  // The mask flag follows the document's outline, although the pixels are the thumbnail's.
  r.masked = doc && doc->outline ? 1 : 0;
  r.thumbnail = 1;
  r.progress = 0;
  host_.tool.CallEffect(ZDL_RUN);
  InstPreviewBuf->update();
}

void TCompForm::InstantPreview() { host_.tool.InstantPreview(); }

void TCompForm::EnableEffectDialog(bool on) {
  for (const CompFormRow& row : rows_) {
    if (row.control) row.control->setEnabled(on);
    // The second control follows the switch only in point rows, and the label only in text rows;
    // in other rows they are left as they are.
    if (row.type == ParPoint && row.second) row.second->setEnabled(on);
    if (row.type == ParText && row.label) row.label->setEnabled(on);
  }
  for (QWidget* widget : std::initializer_list<QWidget*>{BrowseBtn, PresetBtn, HelpBtn, InstPreview,
                                                         InstPreviewBuf, OkBtn, CancelBtn})
    widget->setEnabled(on);
  // The loop above enabled Help along with the rest, so this has to come after it to turn the
  // button off again when there is no help to show.
  if (on) HelpBtn->setEnabled(host_.program.units.Has<op::ShowHelp>());
  // Preview stays enabled even when all else is off, because it is then the Stop button.
  PreviewBtn->setEnabled(true);
  PreviewBtn->setText(Translate(on ? QStringLiteral("&Preview") : QStringLiteral("&Stop")));
}

void TCompForm::ParameterButtonClick(int parameter) { host_.tool.PressButton(parameter); }

void TCompForm::InstPreviewClick() {
  InstPreviewBuf->setVisible(InstPreview->isChecked());
  if (InstPreview->isChecked()) InstantPreview();
}

// Turns a click into fractions of the thumbnail, 0 at the first pixel and 65535 at the last, so
// the position does not depend on the thumbnail's size. In 101 pixels, position 50 gives 50 *
// 65535 / 100 = 32767.
void TCompForm::InstPreviewBufMouseDown(Qt::MouseButton button, QPoint at) {
  const int tw = output_.Width(), th = output_.Height();
  const auto fraction = [](int position, int size) {
    // A single pixel has no span to divide by.
    if (size <= 1) return 0;
    // Positions outside are clamped to the edge, and the product is formed in 64 bits because it
    // can exceed 32.
    return static_cast<int32_t>(int64_t{std::clamp(position, 0, size - 1)} * 65535 / (size - 1));
  };
  EffectClick click{
      fraction(at.x(), tw), fraction(at.y(), th), tw, th, button == Qt::RightButton ? 1 : 0, 1};
  host_.tool.ClickThumbnail(click);
}

void TCompForm::PresetBtnClick() {
  host_.tool.ResetEffect();
  // The reset may have ended the effect, and then there are no values left to show.
  if (!host_.tool.Active()) return;
  const uint8_t live = host_.tool.LivePreview;
  // Live preview is off while the rows take their defaults and is restored before the one
  // InstantPreview that shows them all together.
  host_.tool.LivePreview = 0;
  SetRowValues(Effect().defaults.bytes, true);
  host_.tool.LivePreview = live;
  InstantPreview();
}

void TCompForm::BrowseBtnClick() {
  // The item is looked up again at each click, so the address passed on comes from the menu as it
  // is now.
  if (hooks_.openBrowser) hooks_.openBrowser(BrowseItem());
}

void TCompForm::HelpBtnClick() {
  host_.program.units.Call<op::ShowHelp>(property("HelpContext").toInt());
}

// True means the key is used up; false lets the focused control have it. The digit 5 in a control
// whose Tag has bit 0 returns false and is typed there, while elsewhere it goes to the hot keys
// and returns true.
bool TCompForm::FormKeyDown(QKeyEvent& key, QWidget* focused) {
  const int code = key.key();
  const bool enter = code == Qt::Key_Return || code == Qt::Key_Enter;
  if (!host_.progress.ProgressIdle) {
    if (code == Qt::Key_Escape || enter) host_.progress.RequestStop();
    // During a run every key is swallowed, whether or not it asked for the stop.
    return true;
  }
  const P_icon* tool = host_.tools.CurrentTool();
  if (tool && (tool->kindFlags & 1) && code == Qt::Key_Escape) {
    // Queued, so the click runs only after this key event is finished. Cancelling can remove the
    // very control that is still handling the key.
    QMetaObject::invokeMethod(CancelBtn, &QPushButton::click, Qt::QueuedConnection);
    return true;
  }
  bool passOn = true;
  if (focused) {
    // Tag bit 0 marks a control that keeps number keys, bit 2 one that keeps editing keys; a
    // control can carry both.
    const int tag = focused->property("Tag").toInt();
    if (code == Qt::Key_Escape) {
      if (hooks_.focusMainWindow) hooks_.focusMainWindow();
    } else if (((tag & 1) && IsNumberKey(key)) || ((tag & 4) && IsEditingKey(code))) {
      passOn = false;
    }
  }
  // Arrows go back to the control whatever its Tag says, and Escape is used up without reaching
  // the hot keys.
  if (code == Qt::Key_Escape || IsArrow(code) || !passOn) return code == Qt::Key_Escape;
  if (hooks_.hotKeys) hooks_.hotKeys(code, key.modifiers());
  return true;
}

void TCompForm::keyPressEvent(QKeyEvent* event) {
  // A key that reaches the form from one of its controls was dealt with on its way in.
  QWidget* focused = QApplication::focusWidget();
  if (focused && focused != this && isAncestorOf(focused)) return;
  // Without a focused control no key is kept back for typing.
  if (!FormKeyDown(*event, nullptr)) QDialog::keyPressEvent(event);
}

bool TCompForm::eventFilter(QObject* watched, QEvent* event) {
  // The form sees every key before its controls; what a control passes on to its own
  // parts (a spin edit's text line) has been seen already.
  if (event->type() == QEvent::KeyPress && watched->parent() == Client)
    return FormKeyDown(static_cast<QKeyEvent&>(*event), static_cast<QWidget*>(watched));
  if (event->type() == QEvent::MouseButtonPress) {
    const auto& mouse = static_cast<QMouseEvent&>(*event);
    if (watched == InstPreviewBuf) {
      InstPreviewBufMouseDown(mouse.button(), mouse.position().toPoint());
      return true;
    }
    // A colour row's control has no click handling of its own here: the press is taken from it and
    // opens the row's colour choice instead.
    for (int i = 0; i < kMaxEffectParams; ++i)
      if (rows_[static_cast<size_t>(i)].type == ParColor &&
          watched == rows_[static_cast<size_t>(i)].control) {
        ColorSwatchMouseDown(i);
        return true;
      }
  }
  return QDialog::eventFilter(watched, event);
}

void TCompForm::closeEvent(QCloseEvent* event) {
  // A run calls into the library: closing now would unload it under the run.
  if (host_.tool.Running()) {
    event->ignore();
    return;
  }
  event->accept();
  // Close has already begun the shutdown, so the effect must not be cancelled a second time.
  // Otherwise the flag is set before the cancel, which may itself close the form.
  if (closing_) return;
  closing_ = true;
  if (host_.tool.Active()) host_.tool.CancelBtnClick();
}

void TCompForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The index is tested before Effect is used below, since a negative one names no effect.
  if (event->type() != QEvent::ActivationChange || effectIndex_ < 0 || !host_.tool.Active()) return;
  // The help file follows the focus: the effect's own while this dialog is active, the program's
  // as soon as another window is.
  if (isActiveWindow())
    ui_.UseEffectHelp(DescriptorText(Effect().helpFile));
  else
    ui_.UseProgramHelp();
}

void TCompForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The window is frameless, so the form draws its raised border itself.
  qDrawWinPanel(&painter, rect(), palette(), false);
}
