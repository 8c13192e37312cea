// Reading what the manager typed into the edit windows' number fields.
#pragma once

#include "calc_edit.h"

// The number in a calculator edit, 0 when it is empty. A text that is no
// number throws std::runtime_error naming the field (its accessible name)
// and the text, before anything is stored.
double NumberIn(const TCalcEdit* edit);
