// Whether the window can be shown at all, asked before the application object exists: Qt's
// X11 platform aborts the process when it cannot reach an X server.
#ifndef DISPLAYCHECK_H
#define DISPLAYCHECK_H

// The text of the refusal when there is no display.
extern const char* const NoDisplayMessage;

// False when Qt would use its X11 platform (chosen by -platform, QT_QPA_PLATFORM or by default)
// and the X server named by -display or DISPLAY cannot be reached. Other platforms (offscreen,
// wayland, ...) report their own failures and are taken as they are.
bool DisplayReachable(int argc, char** argv);

#endif
