#pragma once

// The toolkit aborts the process when its X11 platform cannot reach the
// display. This probe looks first, the way the toolkit will, so that the run
// can end with a message and status 1 instead.

// True when the platform the toolkit will pick is not X11, or when the X
// display it will use can be opened. Otherwise writes a message and returns
// false.
bool displayAvailable(int argc, char** argv);
