// SPDX-License-Identifier: MIT
// The main window's layout as drawn in VantorForm.ui: Ui::VantorForm places every control with
// its design-time settings; TVantorForm adds behaviour on top.
#pragma once

#include "ui_VantorForm.h"
