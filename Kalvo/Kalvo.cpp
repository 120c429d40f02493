// Kalvo, the interactive mode equalizer: reads its options and either opens one KalvoWidget on
// the decomposition found at the data path (or a PhotoWindow on a photo, which decomposes it)
// and runs the Qt event loop until the window closes, or, with -o or --save-settings, recomposes
// without a window and writes the files (a photo decomposed first into the kept folders).
#include <signal.h>

#include <QApplication>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "CacheLimit.h"
#include "DecompositionCache.h"
#include "DisplayCheck.h"
#include "FpTraps.h"
#include "GridChecks.h"
#include "HeadlessApply.h"
#include "KalvoOptions.h"
#include "KalvoWidget.h"
#include "PhotoWindow.h"
#include "ReducedPicture.h"
#include "WindowGrids.h"

int main(int argc, char** argv) {
  // A division by zero or an invalid operation in the equalizer's own arithmetic ends the
  // process instead of spreading infinities or NaNs through the image.
  EnableFpTraps();
  // Standard output carries only progress: a reader that has gone (Kalvo -o x.png | head -1)
  // must not end the run between its files.
  signal(SIGPIPE, SIG_IGN);
  HeadlessRequest options;
  try {
    options = ReadKalvoOptions(argc, argv);
  } catch (const std::exception& e) {
    std::cout << "Exception never handled: " << e.what() << std::endl;
    return 1;
  }
  if (options.Headless()) {
    // No application object at all: a headless run needs no display.
    try {
      if (!options.photo.empty()) {
        const DecompositionWish wish = PhotoWish(options.photo, options.modes, options.solver);
        const DecompositionCache cache(DefaultCacheFolder(),
                                       CacheLimit(options.cacheLimit, ConfigurationFile()));
        options.path = PhotoFolder(cache, wish, std::cout);
      }
      RunHeadless(options, std::cout);
      if (!std::cout.good())
        std::cerr << "Kalvo: warning: standard output could not be written (its reader may "
                     "have closed it); the lines after that point are lost, the run went on"
                  << std::endl;
      return 0;
    } catch (const std::exception& e) {
      std::cout.flush();
      std::cerr << "Kalvo: " << e.what() << std::endl;
      return 1;
    }
  }
  const std::string conflict = WindowRunConflict(options);
  if (!conflict.empty()) {
    std::cerr << "Kalvo: " << conflict << std::endl;
    return 1;
  }
  if (!options.photo.empty()) {
    try {
      const DecompositionWish wish = PhotoWish(options.photo, options.modes, options.solver);
      auto cache = std::make_shared<const DecompositionCache>(
          DefaultCacheFolder(), CacheLimit(options.cacheLimit, ConfigurationFile()));
      if (!DisplayReachable(argc, argv)) {
        std::cerr << "Kalvo: " << NoDisplayMessage << std::endl;
        return 1;
      }
      InitializeImageLibrary();
      QApplication application(argc, argv);
      // Qt, its picture readers and the OpenGL driver run with the traps off.
      const ScopedFpTraps eventLoop(0);
      PhotoWindow w(cache, options.photo, wish.modes, wish.solver);
      w.show();
      return application.exec();
    } catch (const std::exception& e) {
      std::cerr << "Kalvo: " << e.what() << std::endl;
      return 1;
    }
  }
  try {
    const std::string& filename = options.path;
    // The grids first: a folder the window cannot show is refused before the display is
    // opened, so the refusal needs no X server and cannot be lost to one.
    WindowGrids grids = ReadWindowGrids(filename);
    if (!DisplayReachable(argc, argv)) {
      std::cerr << "Kalvo: " << NoDisplayMessage << std::endl;
      return 1;
    }
    QApplication application(argc, argv);
    KalvoWidget w(filename, std::move(grids));
    w.setWindowTitle(QStringLiteral("Recompose Images"));
    // Qt and the OpenGL driver run with the traps off; each recomposition switches them on.
    const ScopedFpTraps eventLoop(0);
    w.show();
    return application.exec();
  } catch (const std::exception& e) {
    std::cout << "Exception never handled: " << e.what() << std::endl;
    if (const auto* sizes = dynamic_cast<const GridSizeMismatch*>(&e))
      std::cerr << sizes->Detail() << std::endl;
    // A failed load or run is a failure, not a normal end.
    return 1;
  }
}
