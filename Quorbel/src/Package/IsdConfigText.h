#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorbel::Package {

// The INI-style configuration text of a triple-layout package.
namespace IsdConfigText {

using Pairs = std::map<std::string, std::string, std::less<>>;

// The lines of `text`, cut at every line feed and trimmed of spaces, carriage returns and line
// feeds; text after the last line feed is not a line.
std::vector<std::string> splitText(std::string_view text);

// The key-value pairs of `text`. Comments start at ";" or "#". With a section, only its pairs
// count, under their own keys; without one, every pair counts under "section/key" (the key
// alone before the first section line). The first value of a key wins.
Pairs parseIsdConfig(std::string_view text, std::optional<std::string_view> section);

}  // namespace IsdConfigText

}  // namespace Quorbel::Package
