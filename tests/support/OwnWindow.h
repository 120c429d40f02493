// Finds the top-level window a given process shows on the X server, over one connection of the
// test's own held for as long as it looks: other tests show windows of the same title on the
// same server, and a tool started for every look would open and close a connection each time.
// Header only; link X11::X11.
#ifndef TEST_SUPPORT_OWN_WINDOW_H
#define TEST_SUPPORT_OWN_WINDOW_H

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

class OwnWindowFinder {
 public:
  // Opens the display of DISPLAY; Ok() says whether it could.
  OwnWindowFinder() : _display(XOpenDisplay(nullptr)) {
    // A window may go between the listing and the look at it: its errors are not the test's.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~OwnWindowFinder() {
    if (_display != nullptr) XCloseDisplay(_display);
  }
  OwnWindowFinder(const OwnWindowFinder&) = delete;
  OwnWindowFinder& operator=(const OwnWindowFinder&) = delete;

  bool Ok() const { return _display != nullptr; }

  // The id ("0x...") of a viewable top-level window titled `title` whose _NET_WM_PID is pid,
  // or "" while there is none.
  std::string Find(pid_t pid, const std::string& title) const {
    if (_display == nullptr) return "";
    const Atom pidAtom = XInternAtom(_display, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(_display), parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::string found;
    if (XQueryTree(_display, root, &root, &parent, &children, &count) == 0) return "";
    for (unsigned i = 0; i < count && found.empty(); ++i)
      if (PidOf(children[i], pidAtom) == static_cast<long>(pid) && TitleOf(children[i]) == title &&
          Viewable(children[i])) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", children[i]);
        found = id;
      }
    if (children != nullptr) XFree(children);
    return found;
  }

 private:
  long PidOf(Window w, Atom pidAtom) const {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(_display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data != nullptr && format == 32 && items == 1)
      pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr) XFree(data);
    return pid;
  }
  std::string TitleOf(Window w) const {
    char* name = nullptr;
    std::string title;
    if (XFetchName(_display, w, &name) != 0 && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
    return title;
  }
  bool Viewable(Window w) const {
    XWindowAttributes a;
    return XGetWindowAttributes(_display, w, &a) != 0 && a.map_state == IsViewable;
  }

  Display* _display;
};

#endif  // TEST_SUPPORT_OWN_WINDOW_H
