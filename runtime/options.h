// A tool's options: arguments that begin with "--" and come before its
// positional arguments (a DOS argument never begins with "--"). Taking
// them off the command tail leaves the positional arguments where the
// tool has always read them (ParamStr(1) is the first). "--help" is an
// option of every tool that has options: the usage screen, then one line
// per option.
#ifndef RUNTIME_OPTIONS_H_
#define RUNTIME_OPTIONS_H_

#include <span>
#include <string_view>
#include <vector>

#include "text/short_string.h"

namespace dosrt {

// One option a tool takes.
struct OptionSpec {
  std::string_view name;   // "--diz"
  std::string_view value;  // the name its value is shown under ("PATH"); an
                           // empty one takes no value
  std::string_view help;   // what it does, for the line --help shows
};

// The options given to a run.
class ToolOptions {
 public:
  explicit ToolOptions(std::span<const OptionSpec> specs) : specs_(specs) {}

  // Takes the leading arguments that begin with "--" off the command tail,
  // an option's value (the argument after it) with it. False at the first
  // one that names no option, with `*unknown` that argument; the tail is
  // then left as it was. A value option at the tail's end takes an empty
  // value.
  bool Take(ShortString* unknown);
  // True when `name` was given (its last value counts).
  bool Given(std::string_view name) const;
  // The value the option `name` was given last; empty when it was not.
  ShortString Value(std::string_view name) const;
  // True when "--help" was given.
  bool help() const { return help_; }
  // Writes one line per option: "    --name VALUE  what it does".
  void WriteHelpLines() const;
  // Writes "Unknown option: <argument>" (the usage screen follows).
  static void WriteUnknown(const ShortString& argument);
  // The spec of the option `argument` names, or null.
  const OptionSpec* Find(std::string_view argument) const;
  // Takes the option `spec` with `value`, as Take does for each it finds
  // (for a tool whose own arguments come between its options).
  void Note(const OptionSpec& spec, const ShortString& value);

 private:
  struct Given_ {
    std::string_view name;
    ShortString value;
  };
  std::span<const OptionSpec> specs_;
  std::vector<Given_> given_;
  bool help_ = false;
};

// True for an argument that is written as an option ("--" and more).
bool LooksLikeOption(const ShortString& argument);

}  // namespace dosrt

#endif  // RUNTIME_OPTIONS_H_
