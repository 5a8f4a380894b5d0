// The effect dialog's parameter rows: building them from the descriptor, reading them
// into the value block, setting them from a block (Preset) or from a plug-in's
// ZDLM_SETCONTROL, and their handlers.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <algorithm>
#include <charconv>
#include <cstring>

#include "comps/tbuffer.h"
#include "effects/compform.h"
#include "effects/effecthost.h"
#include "effects/effectnames.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "window/imagewindow.h"

namespace {

// Builds the widgets of each parameter row from the descriptor, fills them from the effect's value
// block and packs them back into such a block. A row's type in rows_ decides which widget class
// its control pointers are cast to, so type and widgets must be set together. CreateParameterRow
// builds and fills a row, and its change signals then lead to InstantPreview. SetRowValues and
// ReadParameterValues walk the rows in the same order and step by ValueBytesOf, so row order is
// block layout. SetControl is the separate way in for single changes, with its own value formats.
constexpr int kSpinTag = 5;  // keeps digits and editing keys
constexpr int kControlHeight = 21;

// Low byte first, whatever the machine's byte order or the address's alignment: bytes 01 02 00 00
// give 513.
int32_t ReadInt(const unsigned char* at) {
  uint32_t value = 0;
  for (int b = 3; b >= 0; --b) value = value << 8 | at[b];
  return static_cast<int32_t>(value);
}

// The reverse of ReadInt. The shift works on the unsigned pattern, so negative values keep their
// bits: -2 is stored as FE FF FF FF.
void WriteInt(unsigned char* at, int32_t value) {
  for (int b = 0; b < 4; ++b)
    at[b] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * b));
}

// A minus sign counts as a character, so -100 has length 4; the widths of the spin boxes rely on
// this.
int DecimalLength(int64_t value) { return static_cast<int>(std::to_string(value).size()); }

// 1-based position of the decimal point in the shortest text of value; length + 1 when
// it has none. Descriptors are locale-free: the point is always ".".
int PointPosition(double value) {
  // The shortest text of a double fits easily in 64 characters. 0.25 gives position 2, and 10,
  // which has no point, gives 3.
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  const std::string_view shown(text, error == std::errc() ? static_cast<size_t>(end - text) : 0);
  const size_t point = shown.find('.');
  return point == std::string_view::npos ? static_cast<int>(shown.size()) + 1
                                         : static_cast<int>(point) + 1;
}

// Spin position of a 16-bit fraction of (size - 1): rounded half up when the dialog sets
// it, truncated when a plug-in does.
int SpinFromFraction(int size, uint32_t fraction, bool rounded) {
  // With size 101, position 1 is stored as fraction 655, which scales to 65500: rounding brings
  // back 1, while truncation gives 0. The product is 64-bit because large sides times 65535 pass
  // the 32-bit range.
  const int64_t scaled = int64_t{std::max(size - 1, 0)} * fraction;
  return static_cast<int>(rounded ? (2 * scaled + 65535) / 131070 : scaled / 65535);
}

// The 16-bit fraction of a spin position; 64-bit, so that wide images do not overflow.
uint32_t FractionFromSpin(int size, int position) {
  // A side of one pixel has only position 0, and size - 1 would be a zero divisor below.
  if (size <= 1) return 0;
  // The last position gives exactly 65535. The clamp keeps the result within 16 bits, so that one
  // half of a packed point cannot spill into the other.
  return static_cast<uint32_t>(
      std::clamp<int64_t>(int64_t{position} * 65535 / (size - 1), 0, 65535));
}

// The parent widget owns the spin box. The C locale keeps the number format the same on every
// system.
QSpinBox* NewSpin(QWidget& parent, int tag) {
  auto* spin = new QSpinBox(&parent);
  spin->setLocale(QLocale::c());
  spin->setAlignment(Qt::AlignRight);
  spin->setProperty("Tag", tag);
  return spin;
}

// The swatch's palette is the only place where a colour parameter's value is kept;
// ReadParameterValues reads it back from there.
QColor SwatchColor(const QWidget& swatch) { return swatch.palette().color(QPalette::Window); }

// The palette is copied and changed in one role, so the swatch's other colours stay as they were.
void SetSwatchColor(QWidget& swatch, QColor colour) {
  QPalette palette = swatch.palette();
  palette.setColor(QPalette::Window, colour);
  swatch.setPalette(palette);
}

// Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0xFF8000 gives 255, 128, 0. The top
// byte is ignored.
QColor FromRgbValue(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  return QColor(static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF),
                static_cast<int>(v & 0xFF));
}

// The reverse of FromRgbValue; the top byte is always 0 and the colour's alpha is dropped.
int32_t RgbValue(QColor colour) {
  return static_cast<int32_t>(static_cast<uint32_t>(colour.red()) << 16 |
                              static_cast<uint32_t>(colour.green()) << 8 |
                              static_cast<uint32_t>(colour.blue()));
}

// Image numbers count from 1, so this is also the highest number an image choice can take.
int OpenImages(const ImageWorkspace& workspace) {
  return static_cast<int>(workspace.ImgForms.size());
}

}  // namespace

// Leaves out the pointers that are null: a button row yields just its control, a text row just its
// label.
QList<QWidget*> TCompForm::RowWidgets(const CompFormRow& row) const {
  QList<QWidget*> widgets;
  for (QWidget* widget : {row.control, row.second, static_cast<QWidget*>(row.label)})
    if (widget) widgets << widget;
  return widgets;
}

void TCompForm::ClearRows() {
  // A row's own handler may end the effect: its widgets go once the handler has returned.
  for (CompFormRow& row : rows_) {
    for (QWidget* widget : RowWidgets(row)) {
      // deleteLater acts only once control is back in the event loop, so the widget is hidden now
      // to vanish at once.
      widget->hide();
      widget->deleteLater();
    }
    row.picture.Free();
    // Drops the pointers to the widgets awaiting deletion and sets the type to ParNone, which
    // makes the readers and setters pass over the row.
    row = CompFormRow{};
  }
}

// Builds row i at top, with right-aligned controls ending near b. Returns false, with top
// unchanged, when the entry is too short or is no parameter. A row hidden at the user's level
// still gets its widgets and value, so ReadParameterValues writes it like any other.
bool TCompForm::CreateParameterRow(int i, int& top, int b) {
  const ZDLDSTR& effect = Effect();
  const std::string& text = effect.parText[static_cast<size_t>(i)];
  CompFormRow& row = rows_[static_cast<size_t>(i)];
  // Reset before the tests, so that a rejected entry leaves an empty ParNone row behind.
  row = CompFormRow{};
  if (text.size() < 3) return false;
  const ParamEntry entry = ParseParamEntry(text);
  if (entry.type == ParNone) return false;
  row.type = entry.type;
  row.shown = entry.Shown(host_.program.settings.Level);
  const int y = top;
  QWidget& client = *Client;
  // The label is sized to its text here; the slider case depends on that when it reads the label's
  // width.
  const auto addLabel = [&](int left, int offset) {
    row.label = new QLabel(TranslateName(DescriptorText(entry.label)), &client);
    row.label->adjustSize();
    row.label->move(left, y + offset);
  };
  const UDBuffer* doc = host_.tool.Document();
  // Without a document the image counts as 1 x 1, which limits both point spins to 0.
  const int w = doc ? doc->Width() : 1, h = doc ? doc->Height() : 1;

  switch (entry.type) {
    case ParInt: {
      QSpinBox* spin = NewSpin(client, kSpinTag);
      spin->setRange(entry.intMin, entry.intMax);
      // Seven pixels per character of the longer limit, plus 29: a range of -100 to 1000 needs 4
      // characters and gives a width of 57.
      const int width = 7 * std::max(DecimalLength(entry.intMin), DecimalLength(entry.intMax)) + 29;
      spin->setGeometry(b - width - 2, y, width, kControlHeight);
      row.control = spin;
      addLabel(2, 2);
      break;
    }
    case ParFloat: {
      auto* spin = new QDoubleSpinBox(&client);
      spin->setLocale(QLocale::c());
      spin->setAlignment(Qt::AlignRight);
      spin->setProperty("Tag", kSpinTag);
      // The decimals come before the range because QDoubleSpinBox rounds its limits to the
      // decimals set at that time; with too few, a minimum such as 0.125 would be changed.
      spin->setDecimals(entry.decimals);
      spin->setSingleStep(entry.increment);
      spin->setRange(entry.realMin, entry.realMax);
      // Two decimals, an increment of 0.25 and a minimum of -10 give point positions 2 and 4, so
      // the width is 14 + 28 + 27 = 69.
      const int width = 7 * entry.decimals +
                        7 * std::max(PointPosition(entry.increment), PointPosition(entry.realMin)) +
                        27;
      spin->setGeometry(b - width - 2, y, width, kControlHeight);
      row.control = spin;
      addLabel(2, 2);
      break;
    }
    case ParButton: {
      auto* button = new QPushButton(TranslateName(DescriptorText(entry.label)), &client);
      button->setGeometry(2, y, b - 4, 22);
      button->setProperty("Tag", i + 1);
      // Parameters are numbered from 1 outside the rows. The lambda copies i because the local is
      // gone when the click arrives.
      connect(button, &QPushButton::clicked, this, [this, i] { ParameterButtonClick(i + 1); });
      row.control = button;
      break;
    }
    case ParText: {
      // A text row has no value control, so only its label is set and nothing is read from it
      // later.
      row.label = new QLabel(TranslateName(DescriptorText(entry.label)), &client);
      row.label->setGeometry(2, y, b - 4, 22);
      row.label->setProperty("Tag", i + 1);
      break;
    }
    case ParCheck: {
      auto* check = new QCheckBox(TranslateName(DescriptorText(entry.label)), &client);
      check->setGeometry(2, y, b - 4, 17);
      row.control = check;
      break;
    }
    case ParSlider: {
      auto* bar = new QScrollBar(Qt::Horizontal, &client);
      bar->setMaximum(999999);
      bar->setRange(entry.intMin, entry.intMax);
      // A page is a sixteenth of the number of positions, at least 1: 0 to 255 gives 16, 0 to 9
      // gives 1. The count is 64-bit because the full int range would overflow.
      bar->setPageStep(
          std::max(1, static_cast<int>((int64_t{entry.intMax} - entry.intMin + 1) >> 4)));
      auto* value = new QLabel(&client);
      // The label is measured with both limits and keeps the wider size, so the number fits at
      // either end and the bar beside it need not move.
      value->setText(QString::number(entry.intMin));
      value->adjustSize();
      int wv = value->width();
      value->setText(QString::number(entry.intMax));
      value->adjustSize();
      wv = std::max(wv, value->width());
      value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      value->setGeometry(b - wv - 4, y + 1, wv, value->height());
      addLabel(2, 1);
      const int lw = row.label->width();
      // The bar fills the room between name and number. With b 259, a name of 60 and a number of
      // 20 it runs from 66 for 167 pixels to 233, two short of the number at 235. Long labels
      // still leave it one pixel.
      bar->setGeometry(lw + 6, y, std::max(1, b - lw - wv - 12), 17);
      row.control = bar;
      row.second = value;
      break;
    }
    case ParList: {
      auto* list = new QComboBox(&client);
      size_t longest = 0;
      for (const std::string& item : entry.items) {
        list->addItem(TranslateName(DescriptorText(item)));
        longest = std::max(longest, item.size());
      }
      const int width = 7 * (static_cast<int>(longest) + 1) + 20;
      list->setGeometry(b - width - 2, y, width, kControlHeight);
      row.control = list;
      addLabel(2, 3);
      break;
    }
    case ParColor: {
      auto* swatch = new QFrame(&client);
      swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
      // Without this the frame would not paint the palette's Window colour, and the swatch would
      // not show its value.
      swatch->setAutoFillBackground(true);
      swatch->setGeometry(b - 65 - 3, y, 48, 23);
      // A QFrame has no click signal, so mouse presses on the swatch have to come through the
      // form's event filter.
      swatch->installEventFilter(this);
      row.control = swatch;
      addLabel(2, 4);
      break;
    }
    case ParPoint: {
      QSpinBox* xs = NewSpin(client, kSpinTag);
      QSpinBox* ys = NewSpin(client, kSpinTag);
      xs->setRange(0, w - 1);
      ys->setRange(0, h - 1);
      const int xw = 7 * DecimalLength(w - 1) + 29, yw = 7 * DecimalLength(h - 1) + 29;
      // The y spin is placed first, against the right edge, because the x spin's place is counted
      // back from it.
      ys->setGeometry(b - yw - 2, y, yw, kControlHeight);
      xs->setGeometry(ys->x() - xw - 3, y, xw, kControlHeight);
      row.control = xs;
      row.second = ys;
      addLabel(2, 3);
      break;
    }
    case ParImage: {
      addLabel(2, 3);
      auto* display = new TBuffer(&client);
      // The box keeps the full 120 x 90 area. ShowImageChoice shrinks the display to the picture
      // and centres it in this box, so the box must not follow the display.
      row.pictureBox = QRect(b - 123, y, kThumbnailMax.width(), kThumbnailMax.height());
      display->setGeometry(row.pictureBox);
      // The tag holds the row above the low byte: row 2 gives 2 * 256 + 5 = 517.
      QSpinBox* spin = NewSpin(client, i * 256 + kSpinTag);
      spin->setGeometry(2, y + 26, 43, kControlHeight);
      spin->setRange(1, std::max(1, OpenImages(host_.program.workspace)));
      // With a single open image the range is 1 to 1 and the step 0, so the arrows have nothing to
      // move to.
      spin->setSingleStep(OpenImages(host_.program.workspace) > 1 ? 1 : 0);
      row.control = display;
      row.second = spin;
      break;
    }
    default:
      return false;
  }
  for (QWidget* widget : RowWidgets(row)) {
    widget->setVisible(row.shown);
    WatchInput(widget);
  }
  // The values of the earlier rows come first in the block.
  size_t offset = 0;
  for (int k = 0; k < i; ++k)
    offset += static_cast<size_t>(ValueBytesOf(effect.types[static_cast<size_t>(k)]));
  // The start value is set before the signals are connected below; otherwise building each row
  // would run a preview while later rows do not exist yet.
  SetRowValue(i, effect.current.bytes + offset, true);

  switch (entry.type) {
    case ParInt:
      connect(static_cast<QSpinBox*>(row.control), &QSpinBox::valueChanged, this,
              &TCompForm::InstantPreview);
      break;
    case ParFloat:
      connect(static_cast<QDoubleSpinBox*>(row.control), &QDoubleSpinBox::valueChanged, this,
              &TCompForm::InstantPreview);
      break;
    case ParCheck:
      connect(static_cast<QCheckBox*>(row.control), &QCheckBox::toggled, this,
              &TCompForm::InstantPreview);
      break;
    case ParSlider:
      connect(static_cast<QScrollBar*>(row.control), &QScrollBar::valueChanged, this,
              &TCompForm::InstantPreview);
      break;
    case ParList:
      connect(static_cast<QComboBox*>(row.control), &QComboBox::currentIndexChanged, this,
              &TCompForm::InstantPreview);
      break;
    case ParPoint:
      for (QWidget* spin : {row.control, row.second})
        connect(static_cast<QSpinBox*>(spin), &QSpinBox::valueChanged, this,
                &TCompForm::InstantPreview);
      break;
    case ParImage:
      // An image choice does not go straight to InstantPreview: its image number and thumbnail
      // have to be updated first.
      connect(static_cast<QSpinBox*>(row.second), &QSpinBox::valueChanged, this,
              [this, i] { ImageChoiceChange(i); });
      break;
    default:
      break;
  }
  // A hidden row takes no room, so the next row is built at the same top.
  if (row.shown) top += ParameterRowHeight(row.type);
  return true;
}

// Expects at to point to this row's own value. Only the image spin is set with its signals
// blocked; the other spins, boxes and bars report a changed value as if the user had made it.
void TCompForm::SetRowValue(int i, const unsigned char* at, bool rounded) {
  CompFormRow& row = rows_[static_cast<size_t>(i)];
  const UDBuffer* doc = host_.tool.Document();
  switch (row.type) {
    case ParInt:
      static_cast<QSpinBox*>(row.control)->setValue(ReadInt(at));
      break;
    case ParFloat: {
      double value;
      // Copied bytewise because a value's offset in the block need not be aligned for a double.
      std::memcpy(&value, at, sizeof value);
      static_cast<QDoubleSpinBox*>(row.control)->setValue(value);
      break;
    }
    case ParCheck:
      static_cast<QCheckBox*>(row.control)->setChecked(ReadInt(at) != 0);
      break;
    case ParSlider: {
      auto* bar = static_cast<QScrollBar*>(row.control);
      bar->setValue(ReadInt(at));
      // The text is taken from the bar, not from the block, because the bar limits the value to
      // its range.
      static_cast<QLabel*>(row.second)->setText(QString::number(bar->value()));
      break;
    }
    case ParList:
      // List values count from 1 and combo box entries from 0; a stored 0 becomes -1, which
      // selects nothing.
      static_cast<QComboBox*>(row.control)->setCurrentIndex(ReadInt(at) - 1);
      break;
    case ParColor:
      SetSwatchColor(*row.control, FromRgbValue(ReadInt(at)));
      break;
    case ParPoint: {
      // In the block x is the low half and y the high half: 0xFFFF0000 is the first column of the
      // last row.
      const auto value = static_cast<uint32_t>(ReadInt(at));
      static_cast<QSpinBox*>(row.control)
          ->setValue(SpinFromFraction(doc ? doc->Width() : 1, value & 0xFFFF, rounded));
      static_cast<QSpinBox*>(row.second)
          ->setValue(SpinFromFraction(doc ? doc->Height() : 1, value >> 16, rounded));
      break;
    }
    case ParImage: {
      // An image number of 0 or beyond the open windows chooses the nearest one there is.
      row.imageTag = std::clamp(ReadInt(at), 1, std::max(1, OpenImages(host_.program.workspace)));
      auto* spin = static_cast<QSpinBox*>(row.second);
      // Unblocked, the spin would call ImageChoiceChange and start a preview. ShowImageChoice is
      // called directly instead, which also redraws when the number is the same as before.
      const QSignalBlocker quiet(spin);
      spin->setValue(row.imageTag);
      ShowImageChoice(i);
      break;
    }
    default:
      break;
  }
}

void TCompForm::SetRowValues(const unsigned char* block, bool rounded) {
  size_t offset = 0;
  for (int i = 0; i < kMaxEffectParams; ++i) {
    const int type = Effect().types[static_cast<size_t>(i)];
    // A row whose type does not match the descriptor is left alone, but its bytes are still
    // counted, so the rows after it find their values.
    if (rows_[static_cast<size_t>(i)].type == type) SetRowValue(i, block + offset, rounded);
    offset += static_cast<size_t>(ValueBytesOf(type));
  }
}

// Writes each row's value at the sum of the sizes before it, hidden rows included; edited must
// have room for all of them. It also refreshes the number beside each slider.
void TCompForm::ReadParameterValues(unsigned char* edited) {
  const UDBuffer* doc = host_.tool.Document();
  const int w = doc ? doc->Width() : 1, h = doc ? doc->Height() : 1;
  size_t offset = 0;
  for (const CompFormRow& row : rows_) {
    unsigned char* at = edited + offset;
    switch (row.type) {
      case ParInt:
        WriteInt(at, static_cast<QSpinBox*>(row.control)->value());
        break;
      case ParFloat: {
        const double value = static_cast<QDoubleSpinBox*>(row.control)->value();
        std::memcpy(at, &value, sizeof value);
        break;
      }
      case ParCheck:
        WriteInt(at, static_cast<QCheckBox*>(row.control)->isChecked() ? 1 : 0);
        break;
      case ParSlider: {
        const int position = static_cast<QScrollBar*>(row.control)->value();
        static_cast<QLabel*>(row.second)->setText(QString::number(position));
        WriteInt(at, position);
        break;
      }
      case ParList:
        // The reverse of the step in SetRowValue: the first entry is written as 1, and no
        // selection as 0.
        WriteInt(at, static_cast<QComboBox*>(row.control)->currentIndex() + 1);
        break;
      case ParColor:
        WriteInt(at, RgbValue(SwatchColor(*row.control)));
        break;
      case ParPoint: {
        const uint32_t x16 = FractionFromSpin(w, static_cast<QSpinBox*>(row.control)->value());
        const uint32_t y16 = FractionFromSpin(h, static_cast<QSpinBox*>(row.second)->value());
        // In an image 101 wide, x position 1 gives 655; with y on the last row the packed value is
        // 0xFFFF028F.
        WriteInt(at, static_cast<int32_t>(x16 | y16 << 16));
        break;
      }
      case ParImage:
        WriteInt(at, row.imageTag);
        break;
      default:
        break;
    }
    offset += static_cast<size_t>(ValueBytesOf(row.type));
  }
}

// Draws the thumbnail for the row's imageTag, which must be set beforehand. A row of another type,
// a number outside the open images or an empty picture leaves the display as it was.
void TCompForm::ShowImageChoice(int i) {
  CompFormRow& row = rows_[static_cast<size_t>(i)];
  const int k = row.imageTag;
  const ImageWorkspace& workspace = host_.program.workspace;
  if (row.type != ParImage || k < 1 || k > OpenImages(workspace)) return;
  UDBuffer& shown = workspace.ImgForms[k - 1]->Document();
  // The image being edited is shown from the tool's before buffer, not from its document. The
  // casts give both choices one type, so picture refers to the buffer itself and nothing is
  // copied.
  rasterkit::Buffer& picture = &shown == host_.tool.Document()
                                   ? static_cast<rasterkit::Buffer&>(host_.tool.before)
                                   : static_cast<rasterkit::Buffer&>(shown);
  if (picture.Empty()) return;
  const QSize size = ImageChoiceSize(picture.Width(), picture.Height());
  row.picture.Alloc(rasterkit::Pair<int>(size.width(), size.height()));
  row.picture.Scale(picture, rasterkit::Pair<int>(0, 0),
                    rasterkit::Pair<int>(size.width(), size.height()), 0xFFFFFFFFu, 0);
  auto* display = static_cast<TBuffer*>(row.control);
  // A 1200 x 600 image becomes 120 x 60 and is placed 15 pixels below the top of its box.
  display->setGeometry(row.pictureBox.left() + (kThumbnailMax.width() - size.width()) / 2,
                       row.pictureBox.top() + (kThumbnailMax.height() - size.height()) / 2,
                       size.width(), size.height());
  // The picture lives in the fixed rows_ array, so its address does not move while the form
  // exists.
  display->SetBuffer(&row.picture);
  display->update();
}

// Runs from the click until the colour dialog is done. Program help is switched on for that time
// and the effect's own help is put back afterwards. Without an editColor hook the colour stays as
// it is.
void TCompForm::ColorSwatchMouseDown(int i) {
  QWidget& swatch = *rows_[static_cast<size_t>(i)].control;
  if (!swatch.isEnabled()) return;
  ui_.UseProgramHelp();
  if (hooks_.editColor) {
    // The ampersand in a label marks its shortcut key and would show up as a plain character in
    // the caption.
    const QLabel* label = rows_[static_cast<size_t>(i)].label;
    // The thumbnail follows the colour while it is being chosen.
    hooks_.editColor(label ? QString(label->text()).remove(QLatin1Char('&')) : QString(),
                     SwatchColor(swatch), [this, &swatch](const QColor& colour) {
                       SetSwatchColor(swatch, colour);
                       // Setting the swatch's palette sends no value signal, so the preview has to
                       // be asked for here.
                       InstantPreview();
                     });
  }
  // Effect() is consulted only while an effect index is set.
  if (effectIndex_ >= 0) ui_.UseEffectHelp(DescriptorText(Effect().helpFile));
  InstantPreview();
  // The colour dialog handed the keyboard back to its owner: Esc and Enter are the
  // effect's again.
  activateWindow();
}

void TCompForm::ImageChoiceChange(int i) {
  CompFormRow& row = rows_[static_cast<size_t>(i)];
  const int v = static_cast<QSpinBox*>(row.second)->value();
  if (v < 1) return;
  // The number is stored first because both ShowImageChoice and ReadParameterValues take it from
  // imageTag, not from the spin.
  row.imageTag = v;
  ShowImageChoice(i);
  InstantPreview();
}

// Parameters count from 1; numbers outside the range and rows without a type are ignored. What
// value holds depends on sub and the row's type: a plain number, the address of a text or the
// address of a double.
void TCompForm::SetControl(int parameter, int sub, intptr_t value) {
  if (parameter < 1 || parameter > kMaxEffectParams) return;
  const int i = parameter - 1;
  CompFormRow& row = rows_[static_cast<size_t>(i)];
  if (row.type == ParNone) return;
  // For real numbers value is the address of a double; a null address counts as 0.0.
  const auto real = [value] { return value ? *reinterpret_cast<const double*>(value) : 0.0; };
  switch (sub) {
    case ZDLS_VALUE:
      SetControlValue(i, value);
      return;
    case ZDLS_TEXT: {
      if (value == 0) return;
      const QString text = QString::fromLatin1(reinterpret_cast<const char*>(value));
      // Buttons and check boxes carry their own caption; other rows change the name label, which
      // is then resized. A slider's number is in second and is not touched.
      if (row.type == ParButton)
        static_cast<QPushButton*>(row.control)->setText(text);
      else if (row.type == ParCheck)
        static_cast<QCheckBox*>(row.control)->setText(text);
      else if (row.label)
        row.label->setText(text), row.label->adjustSize();
      return;
    }
    case ZDLS_MIN:
    case ZDLS_MAX: {
      const bool min = sub == ZDLS_MIN;
      if (row.type == ParInt) {
        auto* spin = static_cast<QSpinBox*>(row.control);
        // Qt moves the other limit if the two would cross and pulls the current value into the new
        // range, so a change of limits can also change the value and lead to a preview.
        min ? spin->setMinimum(static_cast<int32_t>(value))
            : spin->setMaximum(static_cast<int32_t>(value));
      } else if (row.type == ParFloat) {
        auto* spin = static_cast<QDoubleSpinBox*>(row.control);
        min ? spin->setMinimum(real()) : spin->setMaximum(real());
      } else if (row.type == ParSlider) {
        auto* bar = static_cast<QScrollBar*>(row.control);
        min ? bar->setMinimum(static_cast<int32_t>(value))
            : bar->setMaximum(static_cast<int32_t>(value));
      }
      return;
    }
    case ZDLS_STEP:
      if (row.type == ParInt)
        static_cast<QSpinBox*>(row.control)->setSingleStep(static_cast<int32_t>(value));
      if (row.type == ParFloat) static_cast<QDoubleSpinBox*>(row.control)->setSingleStep(real());
      // For a slider the step is the page step, taken from the low 16 bits of value.
      if (row.type == ParSlider)
        static_cast<QScrollBar*>(row.control)->setPageStep(static_cast<int>(value & 0xFFFF));
      return;
    case ZDLS_DECIMALS:
      if (row.type == ParFloat)
        static_cast<QDoubleSpinBox*>(row.control)->setDecimals(static_cast<int32_t>(value));
      return;
    case ZDLS_VISIBLE:
      // Only the widgets change: row.shown and the places of the other rows stay, so a hidden row
      // leaves a gap and its value is still read.
      for (QWidget* widget : RowWidgets(row)) widget->setVisible(value != 0);
      return;
    case ZDLS_ENABLED:
      // A disabled swatch also ignores clicks, because ColorSwatchMouseDown tests isEnabled.
      for (QWidget* widget : RowWidgets(row)) widget->setEnabled(value != 0);
      return;
    default:
      return;
  }
}

// Sets one control from the value passed to SetControl. Spins, check boxes and bars lead to a
// preview through their signals if the value really changes; colours and images ask for it
// directly, and a list is set without one.
void TCompForm::SetControlValue(int i, intptr_t value) {
  CompFormRow& row = rows_[static_cast<size_t>(i)];
  const UDBuffer* doc = host_.tool.Document();
  const auto v = static_cast<int32_t>(value);
  switch (row.type) {
    case ParInt:
      static_cast<QSpinBox*>(row.control)->setValue(v);
      break;
    case ParFloat:
      // Here value is the address of a double; a null address leaves the spin as it is.
      if (value)
        static_cast<QDoubleSpinBox*>(row.control)
            ->setValue(*reinterpret_cast<const double*>(value));
      break;
    case ParCheck:
      static_cast<QCheckBox*>(row.control)->setChecked(v != 0);
      break;
    case ParSlider: {
      auto* bar = static_cast<QScrollBar*>(row.control);
      bar->setValue(v);
      static_cast<QLabel*>(row.second)->setText(QString::number(bar->value()));
      break;
    }
    case ParList: {
      auto* list = static_cast<QComboBox*>(row.control);
      // The list's change signal is held back, so choosing an entry this way starts no preview.
      const QSignalBlocker quiet(list);
      list->setCurrentIndex(v - 1);
      break;
    }
    case ParColor:
      SetSwatchColor(*row.control, FromRgbValue(v));
      InstantPreview();
      break;
    case ParPoint: {
      // Here the x half is the high one.
      const auto packed = static_cast<uint32_t>(v);
      // 0xFFFF0000 is the last column of the first row here, the opposite of the block's order.
      // Both halves are truncated, not rounded.
      static_cast<QSpinBox*>(row.control)
          ->setValue(SpinFromFraction(doc ? doc->Width() : 1, packed >> 16, false));
      static_cast<QSpinBox*>(row.second)
          ->setValue(SpinFromFraction(doc ? doc->Height() : 1, packed & 0xFFFF, false));
      break;
    }
    case ParImage: {
      unsigned char bytes[4];
      // The number is put in block form so that SetRowValue can limit it to the open images and
      // draw the thumbnail. That call blocks the spin's signal, so the preview is requested
      // afterwards.
      WriteInt(bytes, v);
      SetRowValue(i, bytes, false);
      InstantPreview();
      break;
    }
    default:
      break;
  }
}
