// The program's own texts: its title, version and maker.
#pragma once

#include "util/version.h"

namespace corvanel::gui {

inline constexpr char kApplicationTitle[] = "Corvanel";
inline constexpr char kVersionText[] = "v. " CORVANEL_VERSION;
inline constexpr char kMaker[] = "Corvanel developers";
inline constexpr char kDocumentationFile[] = "corvanel.pdf";

}  // namespace corvanel::gui
