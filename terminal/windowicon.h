#pragma once

// The window's icon: a monitor showing a prompt, as a 64 x 64 XPM image.
extern const char* const windowIcon[];
