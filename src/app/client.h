#pragma once
// Runs the client with the given options until it quits; returns the exit status.

#include "app/app_options.h"

int RunClient(const AppOptions& options);
