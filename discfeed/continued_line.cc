/*
 * Tells an indented line that carries on a description from other lines, and adds such a line's
 * words to the description, whole and one space apart, up to kDescriptionLength.
 */
#include "discfeed/continued_line.h"

#include <string>
#include <string_view>

namespace discfeed {

bool IsContinuedLine(const ShortString& line) {
  const std::string_view text = line.view();
  return !text.empty() && text[0] == ' ' &&
         text.find_first_not_of(' ') != std::string_view::npos;
}

// False means a word did not fit: the description then keeps the words before it and the rest are
// dropped.
bool JoinContinuedLine(const ShortString& line, ShortString* description) {
  std::string_view text = line.view();
  size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return true;
  text.remove_prefix(start);
  // Only one leading mark goes: "| + x" adds "+ x".
  if (text[0] == '|' || text[0] == '+') {
    text.remove_prefix(1);
    start = text.find_first_not_of(' ');
    text.remove_prefix(start == std::string_view::npos ? text.size() : start);
  }
  if (text.empty()) return true;

  std::string joined(description->view());
  // For an all-blank description npos + 1 wraps to 0, so everything is erased.
  joined.erase(joined.find_last_not_of(' ') + 1);
  bool fits = true;
  while (!text.empty()) {
    const size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    const size_t length =
        joined.size() + (joined.empty() ? 0 : 1) + word.size();
    // With four characters left, a three-letter word and its space fit.
    if (length > static_cast<size_t>(kDescriptionLength)) {
      fits = false;
      break;
    }
    if (!joined.empty()) joined += ' ';
    joined.append(word);
    text.remove_prefix(word.size());
    start = text.find_first_not_of(' ');
    text.remove_prefix(start == std::string_view::npos ? text.size() : start);
  }
  *description = ShortString(joined);
  return fits;
}

}  // namespace discfeed
