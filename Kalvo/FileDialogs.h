// The equalizer's save and open dialogs for pictures and settings files. The picture dialog
// offers one entry per format and depth; the chosen entry gives the depth, and its suffix is
// added when the typed name has no picture extension.
#ifndef FILEDIALOGS_H
#define FILEDIALOGS_H

#include <QString>
#include <QStringList>

#include "ImageExport.h"

class QWidget;

// The picture dialog's entries, in the order shown: PNG 8 and 16 bits, TIFF 8 and 16 bits,
// JPEG, EXR.
QStringList ExportFilters();
// The options an entry of ExportFilters() stands for, and the name `typed` completed with the
// entry's suffix when it has no picture extension of its own (its own extension names the
// format then). False for an entry that is not one of ExportFilters().
bool ExportChoiceFor(const QString& filter, const QString& typed, QString& file,
                     ExportOptions& options);

// "Export image...": false when cancelled.
bool AskExportFile(QWidget* parent, QString& file, ExportOptions& options);
// "Save settings..." (save = true, suffix .kalvo proposed) and "Load settings...": the chosen
// name, or a null string when cancelled.
QString AskSettingsFile(QWidget* parent, bool save);

#endif
