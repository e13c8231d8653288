#pragma once

#include "ui/WizardUI.h"

// Runs the command-file wizard until the user quits it; returns the process exit code.
int RunWizard(const WizardServices& services);
