// KalvoWidget: the equalizer window. Loads one decomposition (three chroma ratio grids and the
// unbroken run of luminance mode files from index 0), gives every mode a coefficient slider and
// recomposes the shown image whenever a control changes.
//
// The view shows a frame recomposed at the resolution it is shown at (PreviewRecomposer); the
// full-resolution, exact recomposition is made when something needs it (exactImage(): saving),
// from the same settings.
#ifndef KALVOWIDGET_H
#define KALVOWIDGET_H

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DecompositionRecord.h"
#include "Gridel.h"
#include "WindowGrids.h"
#include "ui_KalvoW.h"

class FloatSliderPlus;
class MyViewer;
class PreviewRecomposer;
class QCheckBox;
class QComboBox;
class QLabel;
struct KalvoSettings;

// Throws std::runtime_error("incompatible sizes") when X and Y differ in row or column count.
void checkSize(const Gridel& X, const Gridel& Y);

class KalvoWidget : public QWidget, public Ui::KalvoW {
  Q_OBJECT

 public:
  // Reads path + "/RbyL.bin", "/GbyL.bin", "/BbyL.bin" and "/LumOut_<i>.bin"; throws
  // GridSizeMismatch ("incompatible sizes", with the two files) for grids of different sizes and
  // std::runtime_error for a value the equalizer cannot compute with (GridChecks.h).
  explicit KalvoWidget(const std::string& path);
  // The window on grids already read from path by ReadWindowGrids.
  KalvoWidget(const std::string& path, WindowGrids grids);
  ~KalvoWidget() override;

 public slots:
  void sliderUpdated();
  void saveExrImage();
  void setAveragePolicy(bool b);
  void coefsChanged(int n);
  void setShowWhat(int b);
  // "Export image...", "Save settings..." and "Load settings...". Every picture saved from the
  // window gets its settings beside it (the picture's name with ".kalvo" appended).
  void exportImage();
  void saveSettings();
  void loadSettings();
  // While true the view shows the picture with every coefficient at 1.
  void setShowOriginal(bool b);

 public:
  // The full-resolution recomposition of the current settings, exactly as the controls'
  // updates always computed it: what "Save EXR image" and "Export image..." write. Recomputed
  // only after a change. "Export image..." writes it, or for EXR and linear files the same
  // recomposition without the 1/2.2 step.
  const float* exactImage();
  // What the window told the user about the folder (also written to standard error).
  const QStringList& notices() const { return _notices; }
  // The gains, choices and folder of the shown picture.
  KalvoSettings currentSettings() const;
  // Puts the gains and choices of s on the controls (gains beyond the modes dropped, missing
  // ones 1) and recomposes once; returns what could not be applied.
  QStringList applySettings(const KalvoSettings& s);

 private:
  // The recomposition of the current settings with the given gamma into `out` (4 floats a
  // pixel, display order).
  void recomposeInto(float gamma, float* out) const;
  void updateImage();
  void updateStatus();
  void fitWindowToScreen();
  // Writes the sidecar of `picture`; reports a failure and returns false.
  bool writeSidecar(const QString& picture);
  void reportFailure(const QString& title, const std::string& message);
  // True, after saying so under `title`, when the folder held no grids: there is no picture.
  bool refusedAsEmpty(const QString& title);

  std::vector<std::unique_ptr<const float[]>> _eigen_vectors;
  std::vector<std::pair<float, float>> _ranges;
  std::vector<FloatSliderPlus*> _sliders;
  std::vector<float> _current_coefs;
  std::vector<std::unique_ptr<float[]>> _col_channels;
  int _w;
  int _h;
  bool _av_policy;
  float _gamma;
  int _show_what;
  MyViewer* _viewer;
  std::unique_ptr<float[]> _pix;
  std::string _path;  // the decomposition's folder, absolute, for the settings files
  QCheckBox* _average = nullptr;
  QComboBox* _show = nullptr;
  bool _pix_stale = true;
  bool _show_original = false;
  std::unique_ptr<PreviewRecomposer> _preview;
  std::optional<DecompositionRecord> _record;
  QStringList _notices;
  QLabel* _status = nullptr;
  QLabel* _zoom = nullptr;
};

#endif
