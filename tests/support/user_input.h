#pragma once
// Typing into widgets as a user does: focus in, replace the text with keys, focus out (the
// pages write when an edit loses the focus).
#include <gtest/gtest.h>

#include <QString>
#include <QTest>
#include <QWidget>

#include "support/qt_wait.h"

namespace testing_support {

inline void Focus(QWidget* widget) {
  widget->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(WaitUntil([&] { return widget->hasFocus(); }));
}

// Replaces an edit's text as a user does, then moves the focus on to `next`.
inline void TypeAndLeave(QWidget* edit, const QString& text, QWidget* next) {
  Focus(edit);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
  Focus(next);
}

}  // namespace testing_support
