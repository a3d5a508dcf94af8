/*
 * Parses leading options against a tool's table and prints their help lines. Take reads arguments
 * through ParamStr without removing them, records each through Note, and drops them together only
 * once all are recognised. Given and Value then search the recorded list.
 */
#include "runtime/options.h"

#include <algorithm>
#include <string>

#include "runtime/arguments.h"
#include "runtime/console.h"

namespace dosrt {
namespace {

constexpr std::string_view kHelp = "--help";
constexpr std::string_view kHelpText = "show this screen";

}  // namespace

bool LooksLikeOption(const ShortString& argument) {
  // A bare "--" is no option, so it ends the scan in Take and stays as a positional argument.
  return argument.length() > 2 && argument.At(1) == '-' &&
         argument.At(2) == '-';
}

const OptionSpec* ToolOptions::Find(std::string_view argument) const {
  for (const OptionSpec& spec : specs_) {
    if (spec.name == argument) return &spec;
  }
  return nullptr;
}

void ToolOptions::Note(const OptionSpec& spec, const ShortString& value) {
  // Only a view of the name is kept, so the spec's text must outlive this object.
  given_.push_back({spec.name, value});
}

bool ToolOptions::Take(ShortString* unknown) {
  int n = 1;
  while (n <= ParamCount() && LooksLikeOption(ParamStr(n))) {
    const ShortString argument = ParamStr(n++);
    if (argument.view() == kHelp) {
      help_ = true;
      continue;
    }
    const OptionSpec* spec = Find(argument.view());
    if (spec == nullptr) {
      *unknown = argument;
      // This also forgets options recorded by earlier Note calls.
      given_.clear();
      help_ = false;
      return false;
    }
    ShortString value;
    // The next argument is taken as the value even when it begins with "--".
    if (!spec->value.empty()) value = ParamStr(n++);
    Note(*spec, value);
  }
  // A value missing at the end moves `n` one too far: for a lone value option `n` is 3, and min(2,
  // 1) drops one.
  DropArguments(std::min(n - 1, ParamCount()));
  return true;
}

bool ToolOptions::Given(std::string_view name) const {
  return std::any_of(given_.begin(), given_.end(),
                     [&](const Given_& given) { return given.name == name; });
}

ShortString ToolOptions::Value(std::string_view name) const {
  // Searched from the back, so the last of repeated options wins.
  for (auto it = given_.rbegin(); it != given_.rend(); ++it) {
    if (it->name == name) return it->value;
  }
  return {};
}

void ToolOptions::WriteHelpLines() const {
  // The texts line up after the longest "--name VALUE".
  size_t width = kHelp.size();
  for (const OptionSpec& spec : specs_) {
    width =
        std::max(width, spec.name.size() +
                            (spec.value.empty() ? 0 : spec.value.size() + 1));
  }
  auto line = [&](std::string_view name, std::string_view value,
                  std::string_view help) {
    std::string text = "    ";
    text.append(name);
    if (!value.empty()) text.append(" ").append(value);
    // Four blanks of indent plus a gap of at least two. If "--diz PATH" is longest, width is 10
    // and every text starts after 16 characters, so "--help" gets six blanks.
    text.append(width + 6 - text.size(), ' ');
    text.append(help);
    WriteLine(ShortString(text));
  };
  for (const OptionSpec& spec : specs_) line(spec.name, spec.value, spec.help);
  line(kHelp, {}, kHelpText);
}

void ToolOptions::WriteUnknown(const ShortString& argument) {
  WriteLine("Unknown option: " + argument);
}

}  // namespace dosrt
