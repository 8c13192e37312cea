#pragma once

#include <string>

namespace rtl {

// A new random (version 4) GUID in its 38-character form with upper-case
// digits: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string NewGuidText();

}  // namespace rtl
