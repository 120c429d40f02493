// KalvoWidget: loading, the control column, and recomposition on every change.
#include "KalvoWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cstddef>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "EditHistory.h"
#include "FileDialogs.h"
#include "FpTraps.h"
#include "GridChecks.h"
#include "HistogramView.h"
#include "Image/EXR_IO.h"
#include "ImageExport.h"
#include "KalvoSettings.h"
#include "ModeScale.h"
#include "MyViewer.h"
#include "Presets.h"
#include "PreviewRecomposer.h"
#include "Recompose.h"
#include "SoftClip.h"
#include "floatSliderPlusImpl.h"

void checkSize(const Gridel& X, const Gridel& Y) {
  if (X.NCols() != Y.NCols() || X.NRows() != Y.NRows())
    throw std::runtime_error("incompatible sizes");
}

namespace {

// The tooltip of mode k's slider: its place in the scale order, and the picture when the record
// names it.
QString ModeTip(int k, int M, const std::optional<DecompositionRecord>& record) {
  QString tip = QStringLiteral("Mode %1 of %2").arg(k).arg(M);
  if (M > 1 && k == 0) tip += QStringLiteral(": the finest detail");
  if (k == M - 1) tip += QStringLiteral(": the residue, the coarsest part");
  tip += QStringLiteral(".\nScale order: mode 0 the finest, mode %1 the residue.").arg(M - 1);
  if (k < M - 1)
    tip += QStringLiteral(
               "\nScale: detail of about %1 pixels (the extremum window it was "
               "sifted with).")
               .arg(ModeWindow(k));
  if (record) {
    if (const auto size = record->Size())
      tip += QStringLiteral("\nPicture: %1 x %2 pixels.").arg(size->first).arg(size->second);
  }
  return tip;
}

// The status line: the folder, the picture's size and the number of modes. The equalizer counts
// the residue as its last mode, the decomposer does not ("Sifra photo.jpg 4" makes 5 mode files):
// the line says which one is the residue.
QString StatusText(const QString& folder, int w, int h, int M) {
  return QStringLiteral("%1  \u2014  %2 x %3 pixels  \u2014  %4 mode%5%6")
      .arg(folder)
      .arg(w)
      .arg(h)
      .arg(M)
      .arg(M == 1 ? QString() : QStringLiteral("s"))
      .arg(M > 0 ? QStringLiteral(" (mode %1 the residue)").arg(M - 1) : QString());
}

// The clipping line under the histogram: the shares at and near black and white.
QString ClippingText(const QString& atBlack, const QString& nearBlack, const QString& atWhite,
                     const QString& nearWhite) {
  return QStringLiteral("Black: %1 at, %2 within 2 levels\nWhite: %3 at, %4 within 2 levels")
      .arg(atBlack, nearBlack, atWhite, nearWhite);
}

// The status line's word on a decomposition whose envelope systems the capped solver left
// unconverged (worst final relative residual above 1e-4): its modes carry blotches that a
// converged decomposition does not. Empty otherwise, and for records without the keys.
QString SolverNote(const std::optional<DecompositionRecord>& record) {
  if (!record || record->Solver != "capped" || !(record->WorstResidual > 1e-4)) return QString();
  return QStringLiteral(
             "  \u2014  unconverged envelopes (capped solver, worst residual %1): Sifra "
             "--solver converged removes the blotches they cause")
      .arg(QString::fromStdString(record->Get("worst_residual")));
}

}  // namespace

KalvoWidget::KalvoWidget(const std::string& path) : KalvoWidget(path, ReadWindowGrids(path)) {}

KalvoWidget::KalvoWidget(const std::string& path, WindowGrids grids) : QWidget(nullptr) {
  setupUi(this);
  _ranges.clear();
  _av_policy = false;
  _gamma = 2.2f;
  _show_what = 0;
  _h = grids.rows;
  _w = grids.cols;
  _col_channels = std::move(grids.ratios);
  _eigen_vectors = std::move(grids.modes);
  const int M = static_cast<int>(_eigen_vectors.size());
  _ranges.assign(_eigen_vectors.size(), std::make_pair(kLowestGain, kHighestGain));

  // What the folder lacks or says that the picture cannot show is said in the window and on
  // standard error; the window opens all the same.
  const QString folder = QDir::cleanPath(QDir(QString::fromStdString(path)).absolutePath());
  const RecordLookup lookup = LookUpDecompositionRecord(path);
  _record = lookup.Record;
  if (M == 0 && _w == 0)
    _notices << QStringLiteral(
                    "No decomposition in %1: no mode files (LumOut_0.bin, ...) and no colour "
                    "ratio grids (RbyL.bin, GbyL.bin, BbyL.bin). Sifra writes them to "
                    "output/BinData.")
                    .arg(folder);
  else if (M == 0)
    _notices << QStringLiteral(
                    "No mode files (LumOut_0.bin, ...) in %1: the picture shows the colour "
                    "ratios only.")
                    .arg(folder);
  // Sifra writes its record last, so grid files without one are a run that failed or was
  // killed (its grids may sit beside an earlier run's), or the work of a Sifra that wrote none.
  if (lookup.State == RecordState::Unusable)
    _notices << QStringLiteral(
                    "%1/decomposition.txt %2, so it is not the record of a completed Sifra run: "
                    "the decomposition may be incomplete (a run that failed or was killed) or "
                    "made by an earlier version of Sifra.")
                    .arg(folder, QString::fromStdString(lookup.Reason));
  else if (!_record && (M > 0 || _w > 0))
    _notices << QStringLiteral(
                    "No decomposition.txt in %1, the record of a completed Sifra run: the "
                    "decomposition may be incomplete (a run that failed or was killed) or made "
                    "by an earlier version of Sifra.")
                    .arg(folder);
  if (_record && _record->LinearDomain())
    _notices << QStringLiteral(
                    "%1/decomposition.txt says domain = linear, but the equalizer recomposes the "
                    "modes as log luminance: the picture shown is not the decomposed one.")
                    .arg(folder);
  for (const QString& n : _notices) std::cerr << n.toLocal8Bit().constData() << std::endl;
  std::cout << "Building interface." << std::endl;

  // The controls sit in a column that scrolls, so that any number of modes stays inside the
  // window.
  QVBoxLayout* column = new QVBoxLayout(sliderFrame);
  column->setContentsMargins(0, 0, 0, 0);
  QScrollArea* scroll = new QScrollArea(sliderFrame);
  scroll->setObjectName(QStringLiteral("controlScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QWidget* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("controlColumn"));
  QVBoxLayout* controls = new QVBoxLayout(content);
  QPushButton* save = new QPushButton(QStringLiteral("Save EXR image"), sliderFrame);
  controls->addWidget(save);
  // Without grids there is no picture to write.
  const bool anyPicture = _w > 0 && _h > 0;
  save->setEnabled(anyPicture);
  // Beside "Save EXR image": the other ways out of the window, and back in for settings.
  for (const auto& b : {std::make_pair("Export image...", SLOT(exportImage())),
                        std::make_pair("Save settings...", SLOT(saveSettings())),
                        std::make_pair("Load settings...", SLOT(loadSettings()))}) {
    QPushButton* button = new QPushButton(QString::fromLatin1(b.first), sliderFrame);
    controls->addWidget(button);
    if (button->text() == QStringLiteral("Export image...")) button->setEnabled(anyPicture);
    connect(button, SIGNAL(clicked()), this, b.second);
  }
  QPushButton* presets = new QPushButton(QStringLiteral("Presets"), sliderFrame);
  presets->setObjectName(QStringLiteral("presetsButton"));
  presets->setToolTip(
      QStringLiteral("Looks installed with the equalizer, applied as a settings "
                     "file (a look made for another number of modes gives what "
                     "fits; Undo takes it back)"));
  QMenu* presetMenu = new QMenu(presets);
  presetMenu->setObjectName(QStringLiteral("presetsMenu"));
  for (const Preset& p : ListPresets()) {
    const QString name = QString::fromStdString(p.name);
    QAction* a = presetMenu->addAction(name);
    a->setToolTip(QString::fromStdString(p.file));
    connect(a, &QAction::triggered, this, [this, name] { applyPreset(name); });
  }
  if (presetMenu->isEmpty())
    presetMenu->addAction(QStringLiteral("(none installed)"))->setEnabled(false);
  presets->setMenu(presetMenu);
  controls->addWidget(presets);
  QHBoxLayout* edits = new QHBoxLayout();
  const auto editButton = [&](const char* text, const char* tip, const char* slot) {
    QPushButton* b = new QPushButton(QString::fromLatin1(text), sliderFrame);
    b->setToolTip(QString::fromLatin1(tip));
    edits->addWidget(b);
    connect(b, SIGNAL(clicked()), this, slot);
    return b;
  };
  _undo = editButton("Undo",
                     "Take back the last change of a gain, of \"Scale around mean\" or "
                     "of loaded settings (Ctrl+Z)",
                     SLOT(undo()));
  _redo = editButton("Redo", "Make the change taken back again (Ctrl+Shift+Z)", SLOT(redo()));
  editButton("Reset", "Every gain back to 1 (a double click on a slider resets that one)",
             SLOT(resetGains()));
  controls->addLayout(edits);
  QCheckBox* average = new QCheckBox(QStringLiteral("Scale around mean"), sliderFrame);
  average->setToolTip(QStringLiteral(
      "Scale each mode around its own mean: a gain below 1 then flattens a mode without "
      "darkening or brightening the picture"));
  controls->addWidget(average);
  // Lowering the residue without the box lowers the mean log luminance less than it compresses,
  // which raises the picture's brightness: said, with the remedy one click away.
  _brighten = new QFrame(sliderFrame);
  _brighten->setObjectName(QStringLiteral("brightenNotice"));
  QVBoxLayout* brightenRows = new QVBoxLayout(_brighten);
  brightenRows->setContentsMargins(0, 0, 0, 0);
  QLabel* brightenText = new QLabel(
      QStringLiteral("The residue's gain is below 1 without \"Scale around mean\": the picture "
                     "will brighten."),
      _brighten);
  brightenText->setWordWrap(true);
  brightenText->setStyleSheet(QStringLiteral("QLabel { color: #a05000; }"));
  QPushButton* tick = new QPushButton(QStringLiteral("Tick \"Scale around mean\""), _brighten);
  tick->setToolTip(average->toolTip());
  brightenRows->addWidget(brightenText);
  brightenRows->addWidget(tick);
  connect(tick, &QPushButton::clicked, average, [average] { average->setChecked(true); });
  _brighten->setVisible(false);
  controls->addWidget(_brighten);
  _softClipBox = new QCheckBox(QStringLiteral("Soft clip"), sliderFrame);
  _softClipBox->setObjectName(QStringLiteral("softClip"));
  _softClipBox->setToolTip(QStringLiteral(
      "Roll values off smoothly near black and white instead of cutting them, so that boosted "
      "detail keeps texture in deep shadows and bright highlights; values from a quarter to three "
      "quarters of full scale stay as they are"));
  controls->addWidget(_softClipBox);
  _clippingBox = new QCheckBox(QStringLiteral("Show clipping (C)"), sliderFrame);
  _clippingBox->setObjectName(QStringLiteral("clippingOverlay"));
  _clippingBox->setToolTip(QStringLiteral(
      "Paint the pixels within 2 levels of white red and those within 2 levels of black blue "
      "(C)"));
  controls->addWidget(_clippingBox);
  _histogram = new HistogramView(sliderFrame);
  _histogram->setObjectName(QStringLiteral("histogram"));
  _histogram->setToolTip(QStringLiteral(
      "Histogram of the shown picture: luminance (grey), red, green and blue, black on the left; "
      "the shaded bands are the 2 levels next to black and white"));
  controls->addWidget(_histogram);
  _clipLine = new QLabel(sliderFrame);
  _clipLine->setObjectName(QStringLiteral("clippingLine"));
  // The widest text it will hold, so that the column is measured with room for it and the
  // counts never widen it.
  _clipLine->setText(ClippingText(QStringLiteral("100.0%"), QStringLiteral("100.0%"),
                                  QStringLiteral("100.0%"), QStringLiteral("100.0%")));
  _clipLine->setToolTip(QStringLiteral(
      "Pixels of the shown picture with a channel at black or white (level 0 or 255 of 8 bits), "
      "and within 2 levels of them"));
  controls->addWidget(_clipLine);
  QComboBox* show = new QComboBox(sliderFrame);
  show->addItem(QStringLiteral("Show equalized image"));
  show->addItem(QStringLiteral("Show Luminance only"));
  show->addItem(QStringLiteral("Show chrominance only"));
  show->setCurrentIndex(0);
  show->setToolTip(
      QStringLiteral("What the view shows: the equalized picture, its luminance "
                     "alone, or the colour ratios alone"));
  controls->addWidget(show);
  QSpinBox* solo = new QSpinBox(sliderFrame);
  solo->setMinimum(-1);
  solo->setMaximum(M - 1);
  solo->setValue(-1);
  solo->setSpecialValueText(QStringLiteral("off"));
  solo->setToolTip(
      QStringLiteral("Show one mode alone, at gain 1 (the gains are kept; \"off\", "
                     "-1, shows every mode with its gain again)"));
  QLabel* soloLabel = new QLabel(QStringLiteral("Solo mode:"), sliderFrame);
  soloLabel->setBuddy(solo);
  soloLabel->setToolTip(solo->toolTip());
  QHBoxLayout* soloRow = new QHBoxLayout();
  soloRow->addWidget(soloLabel);
  soloRow->addWidget(solo, 1);
  controls->addLayout(soloRow);
  _average = average;
  _show = show;
  _path = AbsoluteFolder(path);
  connect(save, SIGNAL(clicked()), this, SLOT(saveExrImage()));
  connect(average, SIGNAL(toggled(bool)), this, SLOT(setAveragePolicy(bool)));
  connect(show, SIGNAL(activated(int)), this, SLOT(setShowWhat(int)));
  connect(solo, SIGNAL(valueChanged(int)), this, SLOT(coefsChanged(int)));
  connect(_softClipBox, &QCheckBox::toggled, this, &KalvoWidget::setSoftClip);
  connect(_clippingBox, &QCheckBox::toggled, this, &KalvoWidget::setClippingShown);
  for (int k = 0; k < M; ++k) {
    FloatSliderPlus* s = new FloatSliderPlus(sliderFrame);
    s->setProperty("min", QVariant(static_cast<double>(_ranges[k].first)));
    s->setProperty("max", QVariant(static_cast<double>(_ranges[k].second)));
    s->setValue(1.0f);
    s->setResetValue(1.0f);
    s->setProperty("label", QVariant(QStringLiteral("Mode coefficient ") + QString::number(k)));
    s->setToolTip(ModeTip(k, M, _record));
    // The scale beside the fixed name: the extremum window the mode was sifted with.
    QLabel* scale = new QLabel(QString::fromStdString(ModeScaleText(k, M)), s);
    scale->setObjectName(QStringLiteral("modeScale%1").arg(k));
    scale->setToolTip(s->toolTip());
    s->hboxLayout->insertWidget(1, scale);
    controls->addWidget(s);
    connect(s, SIGNAL(valueChanged(float)), this, SLOT(sliderUpdated()));
    connect(s, &FloatSliderPlus::editFinished, this, [this] { _history->Seal(); });
    _sliders.push_back(s);
  }
  controls->addStretch();
  scroll->setWidget(content);
  // As wide as the controls, with room for the scroll bar.
  scroll->setMinimumWidth(content->sizeHint().width() +
                          scroll->verticalScrollBar()->sizeHint().width());
  column->addWidget(scroll);

  _pix.reset(new float[static_cast<std::size_t>(_w) * _h * 4]());
  _current_coefs.assign(_sliders.size(), 0.0f);
  _history = std::make_unique<EditHistory>(editState());
  updateHistoryButtons();
  QShortcut* undoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
  connect(undoKey, &QShortcut::activated, this, &KalvoWidget::undo);
  QShortcut* redoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this);
  connect(redoKey, &QShortcut::activated, this, &KalvoWidget::redo);
  QShortcut* clipKey = new QShortcut(QKeySequence(Qt::Key_C), this);
  connect(clipKey, &QShortcut::activated, this, [this] { setClippingShown(!_clipping_shown); });
  {
    const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
    PlaneSet full;
    full.w = _w;
    full.h = _h;
    for (const auto& m : _eigen_vectors) full.modes.push_back(m.get());
    for (int c = 0; c < 3; ++c) full.ratios[c] = _col_channels[c].get();
    _preview.reset(
        new PreviewRecomposer(full, _gamma, RecomposeThreads(static_cast<std::size_t>(_w) * _h)));
  }
  _viewer = new MyViewer(nullptr, _w, _h, nullptr);
  _viewer->setFrameSource([this](const ViewTransform& view, PreviewFrame& frame) {
    const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
    const std::vector<float> ones(_current_coefs.size(), 1.0f);
    _preview->Render(view, _show_original ? ones : _current_coefs, _av_policy, _show_what, frame);
    _shown = HistogramOfBytes(frame.rgba.data(), frame.rect.Count());
    _marked = _clipping_shown ? MarkClipping(frame.rgba.data(), frame.rect.Count()) : 0;
    // The labels change after the view has drawn, not while it draws.
    QMetaObject::invokeMethod(this, &KalvoWidget::showHistogram, Qt::QueuedConnection);
  });
  QVBoxLayout* image = new QVBoxLayout(imageFrame);
  image->addWidget(_viewer, 1);
  QHBoxLayout* viewRow = new QHBoxLayout();
  QPushButton* fit = new QPushButton(QStringLiteral("Fit"), imageFrame);
  fit->setToolTip(QStringLiteral("Show the whole picture (F, 0 or a double click)"));
  QPushButton* one = new QPushButton(QStringLiteral("1:1"), imageFrame);
  one->setToolTip(QStringLiteral("One screen pixel per picture pixel (1)"));
  QPushButton* before = new QPushButton(QStringLiteral("Before (hold)"), imageFrame);
  before->setObjectName(QStringLiteral("beforeButton"));
  before->setToolTip(
      QStringLiteral("Shows the picture with every coefficient at 1 while held (B)"));
  _status = new QLabel(imageFrame);
  _status->setObjectName(QStringLiteral("statusLine"));
  _status->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long folder name wraps rather than widening the window.
  _status->setWordWrap(true);
  _status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  viewRow->addWidget(fit);
  viewRow->addWidget(one);
  viewRow->addWidget(before);
  viewRow->addStretch(1);
  // The scale on the button row, so that zooming never re-wraps the status line (which would
  // resize the view).
  _zoom = new QLabel(imageFrame);
  _zoom->setObjectName(QStringLiteral("zoomLabel"));
  _zoom->setMinimumWidth(_zoom->fontMetrics().horizontalAdvance(QStringLiteral("3200% (fit)")));
  _zoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  viewRow->addWidget(_zoom);
  image->addLayout(viewRow);
  image->addWidget(_status);
  if (!_notices.isEmpty()) {
    QLabel* notice = new QLabel(_notices.join(QStringLiteral("\n")), imageFrame);
    notice->setObjectName(QStringLiteral("noticeLine"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; }"));
    image->addWidget(notice);
  }
  connect(fit, &QPushButton::clicked, _viewer, &MyViewer::fitView);
  connect(one, &QPushButton::clicked, _viewer, &MyViewer::oneToOne);
  connect(before, &QPushButton::pressed, this, [this] { setShowOriginal(true); });
  connect(before, &QPushButton::released, this, [this] { setShowOriginal(false); });
  connect(_viewer, &MyViewer::originalHeld, this, &KalvoWidget::setShowOriginal);
  connect(_viewer, &MyViewer::viewChanged, this, &KalvoWidget::updateStatus);
  _status->setText(StatusText(folder, _w, _h, M) + SolverNote(_record));
  updateStatus();
  fitWindowToScreen();

  sliderUpdated();
}

void KalvoWidget::fitWindowToScreen() {
  // The view asks for the picture's size, as far as the screen leaves room beside the control
  // column; the window then opens within the screen whatever the picture's size.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect avail = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
  // Room for a window manager's frame and title, which are outside the widget.
  const int frameW = 16;
  const int frameH = 48;
  const QSize column = sliderFrame->sizeHint();
  const int chrome = imageFrame->sizeHint().height() - _viewer->sizeHint().height();
  const int maxW = avail.width() - frameW - column.width() - 24;
  const int maxH = avail.height() - frameH - chrome - 12;
  _viewer->setPreferredSize(
      QSize(std::max(64, std::min(_w, maxW)), std::max(64, std::min(_h, maxH))));
  // Not adjustSize(), which would also cut the window to two thirds of the screen.
  layout()->activate();
  resize(sizeHint().boundedTo(QSize(avail.width() - frameW, avail.height() - frameH)));
  move(avail.topLeft());
}

void KalvoWidget::updateStatus() {
  const double scale = _viewer->view().Scale();
  _zoom->setText(QStringLiteral("%1%2").arg(std::lround(scale * 100)).arg(QChar('%')) +
                 (_viewer->view().Fitted() ? QStringLiteral(" (fit)") : QString()));
}

KalvoWidget::~KalvoWidget() = default;

void KalvoWidget::refreshCoefs() {
  _current_coefs.resize(_sliders.size(), 0.0f);
  for (std::size_t k = 0; k < _sliders.size(); ++k)
    _current_coefs[k] =
        _solo < 0 ? _sliders[k]->value() : (static_cast<int>(k) == _solo ? 1.0f : 0.0f);
}

void KalvoWidget::sliderUpdated() {
  refreshCoefs();
  // A slider's changes until its edit is finished are one step.
  const auto it = std::find(_sliders.begin(), _sliders.end(), sender());
  recordEdit(it == _sliders.end() ? -1 : static_cast<int>(it - _sliders.begin()));
  updateImage();
}

void KalvoWidget::coefsChanged(int n) {
  // n <= -1 gives every mode back with its gain; otherwise mode n alone. The gains stay.
  _solo = n <= -1 ? -1 : n;
  refreshCoefs();
  updateImage();
}

void KalvoWidget::setAveragePolicy(bool b) {
  _av_policy = b;
  _history->Seal();
  recordEdit(-1);
  updateImage();
}

EditState KalvoWidget::editState() const {
  EditState s;
  for (const FloatSliderPlus* f : _sliders) s.gains.push_back(f->value());
  s.aroundMean = _av_policy;
  return s;
}

void KalvoWidget::recordEdit(int gesture) {
  if (!_history) return;
  _history->Record(editState(), gesture);
  updateHistoryButtons();
}

void KalvoWidget::updateHistoryButtons() {
  if (_undo == nullptr || !_history) return;
  _undo->setEnabled(_history->CanUndo());
  _redo->setEnabled(_history->CanRedo());
}

void KalvoWidget::applyState(const EditState& s) {
  for (std::size_t k = 0; k < _sliders.size() && k < s.gains.size(); ++k)
    _sliders[k]->setValue(QString::fromStdString(FormatGain(s.gains[k])));
  {
    const QSignalBlocker quiet(_average);
    _average->setChecked(s.aroundMean);
  }
  _av_policy = s.aroundMean;
  refreshCoefs();
  updateHistoryButtons();
  updateImage();
}

void KalvoWidget::undo() { applyState(_history->Undo()); }

void KalvoWidget::redo() { applyState(_history->Redo()); }

void KalvoWidget::resetGains() {
  for (FloatSliderPlus* f : _sliders) f->setValue(1.0f);
  _history->Seal();
  refreshCoefs();
  recordEdit(-1);
  updateImage();
}

void KalvoWidget::setClippingShown(bool on) {
  _clipping_shown = on;
  {
    const QSignalBlocker quiet(_clippingBox);
    _clippingBox->setChecked(on);
  }
  _viewer->invalidateFrame();
}

void KalvoWidget::showHistogram() {
  _histogram->setHistogram(_shown);
  const auto pct = [this](std::size_t n) {
    return QString::number(100.0 * _shown.Share(n), 'f', 1) + QChar('%');
  };
  _clipLine->setText(ClippingText(pct(_shown.atBlack), pct(_shown.nearBlack), pct(_shown.atWhite),
                                  pct(_shown.nearWhite)));
}

void KalvoWidget::setSoftClip(bool on) {
  _soft_clip = on;
  {
    const QSignalBlocker quiet(_softClipBox);
    _softClipBox->setChecked(on);
  }
  _preview->SetSoftClip(on);
  updateImage();
}

void KalvoWidget::setShowWhat(int b) {
  _show_what = b;
  updateImage();
}

void KalvoWidget::setShowOriginal(bool b) {
  if (_show_original == b) return;
  _show_original = b;
  _viewer->invalidateFrame();
}

void KalvoWidget::recomposeInto(float gamma, float* out) const {
  // The recomposition is the equalizer's own arithmetic: it runs under the traps also when
  // called from the event loop, where they are off for Qt and the OpenGL driver.
  const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
  RecomposeInput in;
  for (const auto& m : _eigen_vectors) in.modes.push_back(m.get());
  for (int c = 0; c < 3; ++c) in.ratios[c] = _col_channels[c].get();
  in.n = static_cast<std::size_t>(_w) * _h;
  Recompose(in, _current_coefs, _av_policy, gamma, _show_what, out, RecomposeThreads(in.n));
  if (_soft_clip) SoftClipPixels(in.n, out);
}

const float* KalvoWidget::exactImage() {
  if (_pix_stale) {
    recomposeInto(_gamma, _pix.get());
    _pix_stale = false;
  }
  return _pix.get();
}

bool KalvoWidget::refusedAsEmpty(const QString& title) {
  if (_w > 0 && _h > 0) return false;
  reportFailure(title, _path + " has no decomposition: there is no picture to write");
  return true;
}

void KalvoWidget::saveExrImage() {
  if (refusedAsEmpty(QStringLiteral("Save EXR image"))) return;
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
    t_EXR_IO<float>::SaveEXR(file.constData(), _w, _h, exactImage(), 4);
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    QMessageBox::warning(this, QStringLiteral("Save EXR image"), QString::fromLocal8Bit(e.what()));
    return;
  }
  writeSidecar(name);
}

void KalvoWidget::updateImage() {
  if (_brighten != nullptr)
    _brighten->setVisible(!_av_policy && _solo < 0 && !_current_coefs.empty() &&
                          _current_coefs.back() < 1.0f);
  // The view recomposes what it shows when it next draws; the full image waits until needed.
  _pix_stale = true;
  _viewer->invalidateFrame();
}

KalvoSettings KalvoWidget::currentSettings() const {
  KalvoSettings s;
  s.gains = _current_coefs;
  s.aroundMean = _av_policy;
  s.show = _show_what;
  s.decomposition = _path;
  s.softClip = _soft_clip;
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
  if (refusedAsEmpty(QStringLiteral("Export image"))) return;
  QString name;
  ExportOptions options;
  if (!AskExportFile(nullptr, name, options)) return;
  try {
    const std::size_t n = static_cast<std::size_t>(_w) * _h;
    std::string warning;
    options.metadata = ReadFolderMetadata(_path, warning);
    if (!warning.empty()) std::cerr << "Kalvo: warning: " << warning << std::endl;
    const std::string file = QFile::encodeName(name).toStdString();
    if (ExportsLinearValues(options)) {
      // The shown picture without its 1/2.2 step, as `Kalvo -o` makes it.
      std::unique_ptr<float[]> linear(new float[4 * n]);
      recomposeInto(1.0f, linear.get());
      ExportImage(file, _w, _h, std::move(linear), options, RecomposeThreads(n));
    } else {
      ExportImage(file, _w, _h, exactImage(), options, RecomposeThreads(n));
    }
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
  applySettingsFile(name, QStringLiteral("Load settings"), true);
}

void KalvoWidget::applyPreset(const QString& name) {
  const std::string file = FindPreset(name.toStdString());
  if (file.empty()) {
    reportFailure(QStringLiteral("Presets"),
                  "no preset " + name.toStdString() + " in " + PresetFolder());
    return;
  }
  // What did not fit (a preset for another mode count) goes to standard output only: a preset
  // is tried on many pictures, a box each time would be in the way.
  applySettingsFile(QString::fromStdString(file), QStringLiteral("Presets"), false);
}

QStringList KalvoWidget::applySettings(const KalvoSettings& s) {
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
  setSoftClip(s.softClip);
  // The whole file is one step that Undo takes back.
  _history->Seal();
  sliderUpdated();
  _history->Seal();
  return notes;
}

void KalvoWidget::takeOver(KalvoWidget& previous) {
  applySettings(previous.currentSettings());
  setClippingShown(previous._clipping_shown);
  if (previous._sliders.size() == _sliders.size()) {
    // This window's history holds the one step of the settings just applied: previous gets it.
    std::swap(_history, previous._history);
    _history->Seal();
    updateHistoryButtons();
    previous.updateHistoryButtons();
  }
  _viewer->takeViewOf(*previous._viewer);
}

void KalvoWidget::applySettingsFile(const QString& name, const QString& title, bool tell) {
  KalvoSettings s;
  try {
    s = ReadSettingsFile(QFile::encodeName(name).toStdString());
  } catch (const std::exception& e) {
    reportFailure(title, e.what());
    return;
  }
  const QStringList notes = applySettings(s);
  if (!notes.isEmpty()) {
    const QString text = QStringLiteral("%1: %2").arg(name, notes.join(QStringLiteral("; ")));
    std::cout << text.toLocal8Bit().constData() << std::endl;
    if (tell) QMessageBox::information(this, title, text);
  }
}
