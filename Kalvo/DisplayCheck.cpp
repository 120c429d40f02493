// The X server is opened and closed once with Xlib, the way Qt's platform plug-in will open it.
#include "DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

const char* const NoDisplayMessage = "no display: use -o FILE to apply without a window";

namespace {

// The value after the option Name ("-platform", "-display") among Qt's own arguments, or null.
const char* QtArgument(int argc, char** argv, const char* Name) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], Name) == 0) return argv[i + 1];
  return nullptr;
}

// The platform Qt starts: the first of a ';'-separated list, without its ':' parameters.
std::string PlatformName(int argc, char** argv) {
  const char* Chosen = QtArgument(argc, argv, "-platform");
  if (Chosen == nullptr) Chosen = std::getenv("QT_QPA_PLATFORM");
  if (Chosen == nullptr || *Chosen == '\0') return "xcb";
  const std::string Name = Chosen;
  return Name.substr(0, Name.find_first_of(";:"));
}

}  // namespace

bool DisplayReachable(int argc, char** argv) {
  if (PlatformName(argc, argv) != "xcb") return true;
  Display* Server = XOpenDisplay(QtArgument(argc, argv, "-display"));
  if (Server == nullptr) return false;
  XCloseDisplay(Server);
  return true;
}
