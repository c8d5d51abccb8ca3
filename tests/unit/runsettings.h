#pragma once

// Puts the run-wide settings that the command line changes back to their
// values at program start, so that no test sees what an earlier one set.
void resetRunSettings();
