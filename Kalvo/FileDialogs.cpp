// Picture and settings dialogs (Qt's file dialog, in the working folder like "Save EXR image").
#include "FileDialogs.h"

#include <QFileDialog>

namespace {

struct FilterEntry {
  const char* text;
  ImageFormat format;
  int depth;
  const char* suffix;
};

// The text does double duty: the dialog shows it, and ExportChoiceFor compares the selected filter
// with it to find the entry again. Two entries must therefore never share a text, and a reworded
// one changes in both places at once.
const FilterEntry kEntries[] = {
    {"PNG image, 8 bits per channel (*.png)", ImageFormat::Png, 8, "png"},
    {"PNG image, 16 bits per channel (*.png)", ImageFormat::Png, 16, "png"},
    {"TIFF image, 8 bits per channel (*.tif *.tiff)", ImageFormat::Tiff, 8, "tif"},
    {"TIFF image, 16 bits per channel (*.tif *.tiff)", ImageFormat::Tiff, 16, "tif"},
    {"JPEG image (*.jpg *.jpeg)", ImageFormat::Jpeg, 8, "jpg"},
    {"EXR image, half-float (*.exr)", ImageFormat::Exr, 8, "exr"},
};

}  // namespace

QStringList ExportFilters() {
  QStringList list;
  for (const auto& e : kEntries) list << QString::fromLatin1(e.text);
  return list;
}

bool ExportChoiceFor(const QString& filter, const QString& typed, QString& file,
                     ExportOptions& options) {
  for (const auto& e : kEntries) {
    if (filter != QLatin1String(e.text)) continue;
    // Whatever the caller had in options is reset first, so settings from an earlier export do not
    // carry over.
    options = ExportOptions();
    options.depth = e.depth;
    file = typed;
    // The depth comes from the entry even when the name decides the format. With the 16-bit PNG
    // entry, "sky" becomes "sky.png", while "sky.tif" keeps its name and is written as 16-bit
    // TIFF.
    if (!FormatOfName(QFile::encodeName(typed).toStdString(), options.format)) {
      file += QLatin1Char('.') + QLatin1String(e.suffix);
      options.format = e.format;
    }
    return true;
  }
  return false;
}

// On cancel the function returns before file and options are touched, so the caller keeps its
// previous values. No default suffix is set on the dialog, because ExportChoiceFor completes the
// name from the chosen entry.
bool AskExportFile(QWidget* parent, QString& file, ExportOptions& options) {
  QFileDialog dialog(parent, QStringLiteral("Export image"), QStringLiteral("."));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(ExportFilters());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  return ExportChoiceFor(dialog.selectedNameFilter(), dialog.selectedFiles().value(0), file,
                         options);
}

QString AskSettingsFile(QWidget* parent, bool save) {
  QFileDialog dialog(
      parent, save ? QStringLiteral("Save settings") : QStringLiteral("Load settings"),
      QStringLiteral("."), QStringLiteral("Kalvo settings (*.kalvo);;All files (*)"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (save) dialog.setDefaultSuffix(QStringLiteral("kalvo"));
  // A name to load must already exist, whereas a name to save may be new, so the restriction
  // applies to loading only.
  if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().value(0);
}
