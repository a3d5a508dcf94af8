// The version of the tools, as --version shows it; set once, by the
// project's version in the build.
#ifndef TEXT_VERSION_H_
#define TEXT_VERSION_H_

namespace dosrt {

// "1.2.0": the project's version.
const char* ToolsVersion();

}  // namespace dosrt

#endif  // TEXT_VERSION_H_
