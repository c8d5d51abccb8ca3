#pragma once

// The toolkit aborts the process when its X11 platform cannot reach the
// display. This probe looks first, the way the toolkit will, so that the run
// can end with a message and status 1 instead.

struct xcb_connection_t;

class DisplayProbe
{
public:
    // Opens the X display the toolkit will use, unless the platform it will
    // pick is not X11; writes a message when the display cannot be opened.
    DisplayProbe(int argc, char** argv);
    ~DisplayProbe();

    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    bool displayAvailable() const { return available; }

    // Lets go of the display once the toolkit has its own connection. Until
    // then the probe's connection stays open: an X server that resets when
    // its last client leaves would otherwise reset just as the toolkit
    // connects.
    void release();

private:
    xcb_connection_t* connection = nullptr;
    bool available = true;
};
