#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vigilor {

// An INI document handled as bytes, with the rules of the classic Windows
// profile functions: section and key names match without regard to ASCII case,
// a value read loses surrounding blanks and one pair of enclosing quotes and is
// cut at kMaxValueLength, a key written replaces the first one where it
// stands, a new key goes to the end of its section and a new section to the end
// of the document. Every other line is kept byte for byte. A value written
// with surrounding blanks or quotes is put in one pair of double quotes, so it
// reads back unchanged.
class IniFile {
 public:
  static constexpr std::size_t kMaxValueLength = 2047;

  IniFile() = default;
  static IniFile parse(std::string_view bytes);

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // Line breaks in the value are dropped: a value is always one line.
  void setValue(std::string_view section, std::string_view key, std::string_view value);
  // Removes the key's first line; nothing when the key is not there.
  void removeValue(std::string_view section, std::string_view key);

  std::string serialize() const;

 private:
  struct Range {
    std::size_t header;  // index of the section's header line
    std::size_t end;     // one past its last line
  };
  std::optional<Range> findSection(std::string_view section) const;
  std::optional<std::size_t> findKey(const Range& range, std::string_view key) const;

  std::vector<std::string> lines_;
  std::string newline_ = "\n";
};

}  // namespace vigilor
