// TMarsCaption on a form: the owner check, the painted gradient, button tracking that
// sends a command only when released on the button, double clicks in the title, the kept
// caption text and the system menu's greying.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <stdexcept>
#include <vector>

#include "comps/marscap.h"
#include "support/widget_app.h"

namespace {

// Records the commands instead of carrying them out.
class RecordingCaption : public TMarsCaption {
 public:
  using TMarsCaption::TMarsCaption;
  bool WindowIsActive() const override { return true; }
  bool IsIconic() const override { return iconic; }
  void SystemCommand(SysCommand command) override { commands.push_back(command); }
  std::vector<SysCommand> commands;
  bool iconic = false;
};

void Send(QWidget& form, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  // Moves carry the held button, as during a drag; a release holds none.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
  QMouseEvent event(type, at, form.mapToGlobal(at),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &event);
}

QPoint Centre(const TMarsCaptionSystemButton& b) {
  const CaptionButtonPlace& p = b.Placement();
  return {p.DLeft + p.DWidth / 2, p.DTop + p.DHeight / 2};
}

TEST(TMarsCaption, OwnerMustBeAWidget) {
  WidgetApp();
  QObject notAForm;
  try {
    TMarsCaption caption(&notAForm);
    FAIL() << "accepted a non-widget owner";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "The MarsCaption's owner must be a Form!");
  }
}

TEST(TMarsCaption, PaintsTheGradientAcrossTheBar) {
  WidgetApp();
  QWidget form;
  form.resize(640 + 8, 120);
  auto* caption = new RecordingCaption(&form);
  caption->SetActiveBeginColor(QColor(0, 0, 0x80));
  caption->SetActiveEndColor(QColor(0xFF, 0, 0));
  const QImage image = form.grab().toImage();
  const QRect bar = caption->Layout().caption;
  ASSERT_EQ(bar.width(), 640);
  // The bar's top row lies above the icon and the buttons.
  const int y = bar.top();
  EXPECT_EQ(image.pixelColor(bar.left(), y), QColor(0, 0, 0x80).toRgb());
  EXPECT_EQ(image.pixelColor(bar.left() + 9, y), QColor(0, 0, 0x80).toRgb());
  EXPECT_EQ(image.pixelColor(bar.right(), y), QColor(0xFF, 0, 0).toRgb());
  EXPECT_EQ(image.pixelColor(bar.left() + 320, y), QColor(0x82, 0, 0x3F).toRgb());
}

TEST(TMarsCaption, ButtonSendsOnlyWhenReleasedOnIt) {
  WidgetApp();
  QWidget form;
  form.resize(300, 200);
  auto* caption = new RecordingCaption(&form);
  caption->CalculateCaption();
  TMarsCaptionSystemButton& close = caption->Button(sbClose);
  const QPoint on = Centre(close), off(on.x() - 60, on.y() + 80);

  Send(form, QEvent::MouseButtonPress, on);
  EXPECT_TRUE(close.Pressed());
  Send(form, QEvent::MouseMove, off);
  EXPECT_FALSE(close.Pressed());
  EXPECT_TRUE(close.Tracking());
  Send(form, QEvent::MouseButtonRelease, off);
  EXPECT_FALSE(close.Tracking());
  EXPECT_TRUE(caption->commands.empty());

  Send(form, QEvent::MouseButtonPress, on);
  Send(form, QEvent::MouseMove, off);
  Send(form, QEvent::MouseMove, on);
  EXPECT_TRUE(close.Pressed());
  Send(form, QEvent::MouseButtonRelease, on);
  EXPECT_EQ(caption->commands, std::vector<SysCommand>{SysCommand::Close});
}

TEST(TMarsCaption, MinimiseOnlyDisablesMaximise) {
  WidgetApp();
  QWidget form;
  form.resize(300, 200);
  auto* caption = new RecordingCaption(&form);
  caption->SetBorderIcons(biSystemMenu | biMinimize);
  caption->CalculateCaption();
  TMarsCaptionSystemButton& maximize = caption->Button(sbMaximize);
  ASSERT_TRUE(maximize.Visible());
  EXPECT_FALSE(maximize.Enabled());

  // A disabled button does not track; a double click in the title does nothing.
  Send(form, QEvent::MouseButtonPress, Centre(maximize));
  Send(form, QEvent::MouseButtonRelease, Centre(maximize));
  Send(form, QEvent::MouseButtonDblClick, caption->Layout().title.center());
  EXPECT_TRUE(caption->commands.empty());

  const std::unique_ptr<QMenu> menu = caption->MarsGetMenu();
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    const auto command = static_cast<SysCommand>(action->data().toInt());
    EXPECT_EQ(action->isEnabled(),
              command != SysCommand::Maximize && command != SysCommand::Restore)
        << action->text().toStdString();
  }

  caption->SetBorderIcons(biSystemMenu | biMinimize | biMaximize);
  Send(form, QEvent::MouseButtonDblClick, caption->Layout().title.center());
  EXPECT_EQ(caption->commands, std::vector<SysCommand>{SysCommand::Maximize});
  // A minimised window comes back.
  caption->iconic = true;
  Send(form, QEvent::MouseButtonDblClick, caption->Layout().title.center());
  EXPECT_EQ(caption->commands,
            (std::vector<SysCommand>{SysCommand::Maximize, SysCommand::Restore}));
}

TEST(TMarsCaption, KeepsTheFormTitleWithoutDrawingIt) {
  WidgetApp();
  QWidget form;
  form.resize(300, 200);
  auto* caption = new RecordingCaption(&form);
  const QImage before = form.grab().toImage();
  form.setWindowTitle(QStringLiteral("picture.png"));
  EXPECT_EQ(caption->CaptionText(), QStringLiteral("picture.png"));
  EXPECT_EQ(form.grab().toImage(), before);
  caption->SetApplicationName(QStringLiteral("Tessaline"));
  EXPECT_NE(form.grab().toImage(), before);
}

TEST(TMarsCaption, RightPressInTheBarArmsTheMenuAndAClientReleaseDisarmsIt) {
  WidgetApp();
  QWidget form;
  form.resize(300, 200);
  auto* caption = new RecordingCaption(&form);
  caption->CalculateCaption();
  // A release outside the bar passes on and leaves nothing armed: the next release in the
  // bar (without a press there) opens no menu, which would block this test.
  Send(form, QEvent::MouseButtonPress, caption->Layout().title.center(), Qt::RightButton);
  Send(form, QEvent::MouseButtonRelease, QPoint(150, 150), Qt::RightButton);
  Send(form, QEvent::MouseButtonRelease, caption->Layout().title.center(), Qt::RightButton);
  EXPECT_TRUE(caption->commands.empty());
}

}  // namespace
