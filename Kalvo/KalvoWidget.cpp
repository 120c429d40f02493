// KalvoWidget: loading, the control column, and recomposition on every change.
#include "KalvoWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstddef>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "FpTraps.h"
#include "GridChecks.h"
#include "Image/EXR_IO.h"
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
  const std::string nameR = path + "/RbyL.bin";
  const std::string nameG = path + "/GbyL.bin";
  const std::string nameB = path + "/BbyL.bin";
  const Gridel R(nameR);
  const Gridel G(nameG);
  const Gridel B(nameB);
  CheckSameSize(R, nameR, G, nameG);
  CheckSameSize(R, nameR, B, nameB);
  CheckGridValues(R, nameR, GridRole::Ratio);
  CheckGridValues(G, nameG, GridRole::Ratio);
  CheckGridValues(B, nameB, GridRole::Ratio);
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
    CheckSameSize(mode, name, R, nameR);
    CheckGridValues(mode, name, GridRole::Mode);
    _eigen_vectors.push_back(getData(mode));
  }
  const int M = static_cast<int>(_eigen_vectors.size());
  _ranges.assign(_eigen_vectors.size(), std::make_pair(-1.0f, 3.0f));
  std::cout << "Building interface." << std::endl;

  QVBoxLayout* controls = new QVBoxLayout(sliderFrame);
  QPushButton* save = new QPushButton(QStringLiteral("Save EXR image"), sliderFrame);
  controls->addWidget(save);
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
  const QString name =
      QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save exr image."), QStringLiteral("."),
                                   QStringLiteral("EXR files (*.exr)"));
  if (name.isNull()) return;
  // The file system's own encoding of the name, so that any name the dialog offers is the
  // file that gets written.
  const QByteArray file = QFile::encodeName(name);
  try {
    t_EXR_IO<float>::SaveEXR(file.constData(), _w, _h, _pix.get(), 4);
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    QMessageBox::warning(this, QStringLiteral("Save EXR image"), QString::fromLocal8Bit(e.what()));
  }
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
