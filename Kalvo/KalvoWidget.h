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
#include "ToneHistogram.h"
#include "WindowGrids.h"
#include "ui_KalvoW.h"

class EditHistory;
class FloatSliderPlus;
class HistogramView;
class MyViewer;
class PreviewRecomposer;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
struct EditState;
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
  // Undo and redo of the gains and the around-mean choice (Ctrl+Z, Ctrl+Shift+Z, the buttons);
  // Reset gives every gain 1, as one step that can be undone.
  void undo();
  void redo();
  void resetGains();
  // Values near black and white roll off instead of being cut (SoftClip.h); off at the start.
  void setSoftClip(bool on);
  // The clipping view (the check box, key C): pixels within 2 levels of white painted red,
  // of black blue.
  void setClippingShown(bool on);
  // Applies the installed preset of that name (Presets.h) as "Load settings..." applies a file.
  void applyPreset(const QString& name);

 public:
  // The full-resolution recomposition of the current settings, exactly as the controls'
  // updates always computed it: what "Save EXR image" and "Export image..." write. Recomputed
  // only after a change. "Export image..." writes it, or for EXR and linear files the same
  // recomposition without the 1/2.2 step.
  const float* exactImage();
  // The histogram of the frame last shown, before the clipping view painted it; and how many
  // pixels that view painted.
  const ToneHistogram& shownHistogram() const { return _shown; }
  std::size_t markedPixels() const { return _marked; }
  // What the window told the user about the folder (also written to standard error).
  const QStringList& notices() const { return _notices; }
  // The gains, choices and folder of the shown picture.
  KalvoSettings currentSettings() const;
  // Puts the gains and choices of s on the controls (gains beyond the modes dropped, missing
  // ones 1) and recomposes once; returns what could not be applied.
  QStringList applySettings(const KalvoSettings& s);
  // Takes the place of previous, a window on the same picture at another size (the preview's
  // decomposition replaced by the photo's): its gains and choices, the clipping view, the part
  // of the picture shown and, with as many modes, the undo history, so that undo goes back
  // through the edits made on previous (which is left with this window's fresh history).
  void takeOver(KalvoWidget& previous);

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
  // The gains the sliders hold and the around-mean choice.
  EditState editState() const;
  void applyState(const EditState& s);
  // Records the edit as it now is; `gesture` as EditHistory::Record.
  void recordEdit(int gesture);
  void updateHistoryButtons();
  // The coefficients recomposed: the sliders' gains, or mode _solo alone while solo is on.
  void refreshCoefs();
  // The histogram and the clipping line from _shown.
  void showHistogram();
  // Reads and applies a settings file as one step of the history; `tell`: what did not fit is
  // also said in a message box.
  void applySettingsFile(const QString& name, const QString& title, bool tell);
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
  int _solo = -1;  // the mode shown alone; -1: all modes with their gains
  bool _soft_clip = false;
  QCheckBox* _softClipBox = nullptr;
  std::unique_ptr<EditHistory> _history;
  QPushButton* _undo = nullptr;
  QPushButton* _redo = nullptr;
  ToneHistogram _shown;
  std::size_t _marked = 0;
  bool _clipping_shown = false;
  QCheckBox* _clippingBox = nullptr;
  HistogramView* _histogram = nullptr;
  QLabel* _clipLine = nullptr;
  QFrame* _brighten = nullptr;
};

#endif
