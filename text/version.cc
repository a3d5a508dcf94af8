/*
 * Returns the version text the build supplies through a macro.
 */
#include "text/version.h"

namespace dosrt {

const char* ToolsVersion() { return DOSTOOLS_VERSION; }

}  // namespace dosrt
