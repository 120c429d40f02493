// KalvoWidget: loading, the control column, and recomposition on every change.
#include "KalvoWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstddef>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "FileDialogs.h"
#include "FpTraps.h"
#include "Image/EXR_IO.h"
#include "ImageExport.h"
#include "KalvoSettings.h"
#include "MyViewer.h"
#include "Recompose.h"
#include "floatSliderPlusImpl.h"

void checkSize(const Gridel& X, const Gridel& Y) {
  if (X.NCols() != Y.NCols() || X.NRows() != Y.NRows())
    throw std::runtime_error("incompatible sizes");
}

std::unique_ptr<float[]> getData(const Gridel& mat) {
  const int nR = mat.NRows();
  const int nC = mat.NCols();
  std::unique_ptr<float[]> data(new float[static_cast<std::size_t>(nR) * nC]);
  for (int r = 0; r < nR; ++r)
    for (int c = 0; c < nC; ++c)
      data[static_cast<std::size_t>(c) + static_cast<std::size_t>(nC) * (nR - r - 1)] =
          static_cast<float>(mat(r, c));
  return data;
}

KalvoWidget::KalvoWidget(const std::string& path) : QWidget(nullptr) {
  setupUi(this);
  std::cout << "Reading images." << std::endl;
  _eigen_vectors.clear();
  _ranges.clear();
  _av_policy = false;
  _gamma = 2.2f;
  _show_what = 0;

  // A missing or rejected grid file reads as an empty grid.
  const Gridel R(path + "/RbyL.bin");
  const Gridel G(path + "/GbyL.bin");
  const Gridel B(path + "/BbyL.bin");
  checkSize(R, G);
  checkSize(R, B);
  _h = R.NRows();
  _w = R.NCols();
  _col_channels.push_back(getData(R));
  _col_channels.push_back(getData(G));
  _col_channels.push_back(getData(B));

  // The modes are the unbroken run of mode files from index 0.
  for (int i = 0;; ++i) {
    const std::string name = path + "/" + "LumOut_" + std::to_string(i) + ".bin";
    std::cout << "Reading " << name << std::endl;
    const Gridel mode(name);
    if (mode.NCols() == 0) break;
    checkSize(mode, R);
    _eigen_vectors.push_back(getData(mode));
  }
  const int M = static_cast<int>(_eigen_vectors.size());
  _ranges.assign(_eigen_vectors.size(), std::make_pair(-1.0f, 3.0f));
  std::cout << "Building interface." << std::endl;

  QVBoxLayout* controls = new QVBoxLayout(sliderFrame);
  QPushButton* save = new QPushButton(QStringLiteral("Save EXR image"), sliderFrame);
  controls->addWidget(save);
  // Beside "Save EXR image": the other ways out of the window, and back in for settings.
  for (const auto& b : {std::make_pair("Export image...", SLOT(exportImage())),
                        std::make_pair("Save settings...", SLOT(saveSettings())),
                        std::make_pair("Load settings...", SLOT(loadSettings()))}) {
    QPushButton* button = new QPushButton(QString::fromLatin1(b.first), sliderFrame);
    controls->addWidget(button);
    connect(button, SIGNAL(clicked()), this, b.second);
  }
  QCheckBox* average = new QCheckBox(QStringLiteral("Scale around mean"), sliderFrame);
  controls->addWidget(average);
  QComboBox* show = new QComboBox(sliderFrame);
  show->addItem(QStringLiteral("Show equalized image"));
  show->addItem(QStringLiteral("Show Luminance only"));
  show->addItem(QStringLiteral("Show chrominance only"));
  show->setCurrentIndex(0);
  controls->addWidget(show);
  QSpinBox* solo = new QSpinBox(sliderFrame);
  solo->setMinimum(-1);
  solo->setMaximum(M - 1);
  solo->setValue(-1);
  controls->addWidget(solo);
  _average = average;
  _show = show;
  _path = AbsoluteFolder(path);
  connect(save, SIGNAL(clicked()), this, SLOT(saveExrImage()));
  connect(average, SIGNAL(toggled(bool)), this, SLOT(setAveragePolicy(bool)));
  connect(show, SIGNAL(activated(int)), this, SLOT(setShowWhat(int)));
  connect(solo, SIGNAL(valueChanged(int)), this, SLOT(coefsChanged(int)));
  for (int k = 0; k < M; ++k) {
    FloatSliderPlus* s = new FloatSliderPlus(sliderFrame);
    s->setProperty("min", QVariant(static_cast<double>(_ranges[k].first)));
    s->setProperty("max", QVariant(static_cast<double>(_ranges[k].second)));
    s->setValue(1.0f);
    s->setProperty("label", QVariant(QStringLiteral("Mode coefficient ") + QString::number(k)));
    controls->addWidget(s);
    connect(s, SIGNAL(valueChanged(float)), this, SLOT(sliderUpdated()));
    _sliders.push_back(s);
  }
  controls->addStretch();

  _pix.reset(new float[static_cast<std::size_t>(_w) * _h * 4]());
  _current_coefs.assign(_sliders.size(), 0.0f);
  _viewer = new MyViewer(nullptr, _w, _h, _pix.get());
  QVBoxLayout* image = new QVBoxLayout(imageFrame);
  image->addWidget(_viewer);
  adjustSize();

  sliderUpdated();
}

KalvoWidget::~KalvoWidget() = default;

void KalvoWidget::sliderUpdated() {
  _current_coefs.resize(_sliders.size(), 0.0f);
  for (std::size_t k = 0; k < _sliders.size(); ++k) _current_coefs[k] = _sliders[k]->value();
  updateImage();
}

void KalvoWidget::coefsChanged(int n) {
  // n <= -1 gives every mode back; otherwise mode n alone.
  for (std::size_t i = 0; i < _sliders.size(); ++i) {
    const bool on = n <= -1 || static_cast<int>(i) == n;
    _sliders[i]->setValue(on ? 1.0f : 0.0f);
    _current_coefs[i] = on ? 1.0f : 0.0f;
  }
  updateImage();
}

void KalvoWidget::setAveragePolicy(bool b) {
  _av_policy = b;
  updateImage();
}

void KalvoWidget::setShowWhat(int b) {
  _show_what = b;
  updateImage();
}

void KalvoWidget::saveExrImage() {
  QFileDialog dialog(nullptr, QStringLiteral("Save exr image."), QStringLiteral("."),
                     QStringLiteral("EXR files (*.exr)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("exr"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString name = dialog.selectedFiles().value(0);
  // The file system's own encoding of the name, so that any name the dialog offers is the
  // file that gets written.
  const QByteArray file = QFile::encodeName(name);
  try {
    t_EXR_IO<float>::SaveEXR(file.constData(), _w, _h, _pix.get(), 4);
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    QMessageBox::warning(this, QStringLiteral("Save EXR image"), QString::fromLocal8Bit(e.what()));
    return;
  }
  writeSidecar(name);
}

void KalvoWidget::updateImage() {
  // The recomposition is the equalizer's own arithmetic: it runs under the traps also when
  // called from the event loop, where they are off for Qt and the OpenGL driver.
  const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
  RecomposeInput in;
  for (const auto& m : _eigen_vectors) in.modes.push_back(m.get());
  for (int c = 0; c < 3; ++c) in.ratios[c] = _col_channels[c].get();
  in.n = static_cast<std::size_t>(_w) * _h;
  Recompose(in, _current_coefs, _av_policy, _gamma, _show_what, _pix.get(), RecomposeThreads(in.n));
  _viewer->update();
}

KalvoSettings KalvoWidget::currentSettings() const {
  KalvoSettings s;
  s.gains = _current_coefs;
  s.aroundMean = _av_policy;
  s.show = _show_what;
  s.decomposition = _path;
  return s;
}

void KalvoWidget::reportFailure(const QString& title, const std::string& message) {
  std::cerr << message << std::endl;
  QMessageBox::warning(this, title, QString::fromLocal8Bit(message.c_str()));
}

bool KalvoWidget::writeSidecar(const QString& picture) {
  const std::string name = QFile::encodeName(picture).toStdString() + ".kalvo";
  try {
    WriteSettingsFile(name, currentSettings());
  } catch (const std::exception& e) {
    reportFailure(QStringLiteral("Save settings"), e.what());
    return false;
  }
  return true;
}

void KalvoWidget::exportImage() {
  QString name;
  ExportOptions options;
  if (!AskExportFile(nullptr, name, options)) return;
  try {
    const std::size_t n = static_cast<std::size_t>(_w) * _h;
    ExportImage(QFile::encodeName(name).toStdString(), _w, _h, _pix.get(), options,
                RecomposeThreads(n));
  } catch (const std::exception& e) {
    reportFailure(QStringLiteral("Export image"), e.what());
    return;
  }
  writeSidecar(name);
}

void KalvoWidget::saveSettings() {
  const QString name = AskSettingsFile(nullptr, true);
  if (name.isNull()) return;
  try {
    WriteSettingsFile(QFile::encodeName(name).toStdString(), currentSettings());
  } catch (const std::exception& e) {
    reportFailure(QStringLiteral("Save settings"), e.what());
  }
}

void KalvoWidget::loadSettings() {
  const QString name = AskSettingsFile(nullptr, false);
  if (name.isNull()) return;
  KalvoSettings s;
  try {
    s = ReadSettingsFile(QFile::encodeName(name).toStdString());
  } catch (const std::exception& e) {
    reportFailure(QStringLiteral("Load settings"), e.what());
    return;
  }
  std::string note;
  const std::vector<float> gains = FitGains(s, _sliders.size(), note);
  QStringList notes;
  if (!note.empty()) notes << QString::fromStdString(note);
  for (std::size_t k = 0; k < _sliders.size(); ++k) {
    // The text as the file has it, so the slider's field holds the very gain.
    const QString text = QString::fromStdString(FormatGain(gains[k]));
    _sliders[k]->setValue(text);
    if (_sliders[k]->value() != gains[k])
      notes << QStringLiteral("mode %1: gain %2 is outside the sliders' range, not applied")
                   .arg(k)
                   .arg(text);
  }
  _show_what = s.show;
  _show->setCurrentIndex(s.show);
  {
    // One recomposition, by sliderUpdated, with everything in place.
    const QSignalBlocker quiet(_average);
    _average->setChecked(s.aroundMean);
  }
  _av_policy = s.aroundMean;
  sliderUpdated();
  if (!notes.isEmpty()) {
    const QString text = QStringLiteral("%1: %2").arg(name, notes.join(QStringLiteral("; ")));
    std::cout << text.toLocal8Bit().constData() << std::endl;
    QMessageBox::information(this, QStringLiteral("Load settings"), text);
  }
}
