#pragma once
// Runs the client with the given options until it quits; returns the exit status.

#include "app/app_options.h"

int RunClient(const AppOptions& options);

// The runner played headless by the bot on the simulated clock (same seed, same run); prints
// the run's line and returns 0, or 1 with one line on standard error.
int RunBot(const AppOptions& options);
