// Driving the equalizer's window in a Qt Test program as a user would: its buttons found by
// their text, its mode sliders in order, and the modal dialogs it opens answered. Header only;
// link KalvoCore and Qt5::Test.
#ifndef TEST_SUPPORT_WINDOW_DRIVER_H
#define TEST_SUPPORT_WINDOW_DRIVER_H

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <vector>

#include "KalvoWidget.h"
#include "floatSliderPlusImpl.h"

// How long a test waits at most for something the X server must answer first (a window shown,
// a new size): it goes on as soon as the answer is there, so the bound only ends a hang, and it
// is far beyond what a loaded machine with many tests on one server takes.
constexpr int kXServerWaitMs = 120000;

// The push button of w with this text; nullptr when there is none.
inline QPushButton* Button(QWidget& w, const QString& text) {
  for (auto* b : w.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// The window's mode sliders, mode 0 first.
inline std::vector<FloatSliderPlus*> Sliders(KalvoWidget& w) {
  std::vector<FloatSliderPlus*> s;
  for (auto* f : w.sliderFrame->findChildren<FloatSliderPlus*>()) s.push_back(f);
  return s;
}

// Answers the modal dialogs that open while it lives: a file dialog by typing `answer` into its
// name field (under the name filter `filter` when that is not empty) and confirming, or by
// cancelling it when `answer` is empty; a message box by noting its text and closing it. What
// the last file dialog offered is kept for the test to check.
class ModalDriver : public QObject {
 public:
  explicit ModalDriver(const QString& answer, const QString& filter = QString())
      : _answer(answer), _filter(filter) {
    connect(&_timer, &QTimer::timeout, this, &ModalDriver::Poll);
    _timer.start(20);
  }
  QStringList messages;
  QString title, suffix, directory;
  QStringList filters;
  int dialogs = 0;

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* fd = qobject_cast<QFileDialog*>(w)) {
      auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
      if (!_answer.isEmpty() && edit == nullptr) return;  // not built yet
      ++dialogs;
      title = fd->windowTitle();
      filters = fd->nameFilters();
      suffix = fd->defaultSuffix();
      directory = fd->directory().absolutePath();
      if (_answer.isEmpty()) {
        fd->reject();
        return;
      }
      if (!_filter.isEmpty()) fd->selectNameFilter(_filter);
      edit->setText(_answer);
      static_cast<QDialog*>(fd)->accept();  // QFileDialog::accept, as the Save button does
    } else if (auto* mb = qobject_cast<QMessageBox*>(w)) {
      messages << mb->text();
      mb->accept();
    }
  }
  QString _answer, _filter;
  QTimer _timer;
};

#endif  // TEST_SUPPORT_WINDOW_DRIVER_H
