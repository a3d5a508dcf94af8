// The version of the tools, as --version shows it; set once, by the
// project's version in the build.
#ifndef COMMON_VERSION_H_
#define COMMON_VERSION_H_

namespace dosrt {

// "1.1.0": the project's version.
const char* ToolsVersion();

}  // namespace dosrt

#endif  // COMMON_VERSION_H_
