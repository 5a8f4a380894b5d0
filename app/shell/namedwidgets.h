// Dialogs built in code: widgets carry object names, by which the tests and the language
// texts find them.
#pragma once

#include <QLatin1String>
#include <QRect>
#include <QString>
#include <QWidget>

template <class Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// A control named name on parent at place, showing text where the control has a text.
template <class Control>
Control* AddControl(QWidget& parent, const char* name, const char* text, QRect place) {
  auto* control = Named(new Control(&parent), name);
  control->setGeometry(place);
  if constexpr (requires { control->setText(QString()); })
    control->setText(QString::fromLatin1(text));
  return control;
}
