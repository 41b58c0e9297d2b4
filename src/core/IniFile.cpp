/*
 * Holds an INI document as a vector of lines stripped of their breaks, and answers each query by
 * scanning that vector afresh. findSection gives the first matching header and its span up to the
 * next header, and findKey gives the first key line inside that span; value, setValue and
 * removeValue build on the pair. Edits change, insert or erase single lines, so untouched lines
 * keep their bytes. serialize joins all lines with the break style chosen at parse time.
 */
#include "IniFile.h"

#include <algorithm>

namespace vigilor {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Only ASCII letters fold, so bytes of other encodings must match exactly.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiLower(x) == asciiLower(y);
         });
}

// The name of a section header line, or nothing when the line is not one.
std::optional<std::string_view> sectionName(std::string_view line) {
  line = trimmed(line);
  if (line.empty() || line.front() != '[') {
    return std::nullopt;
  }
  line.remove_prefix(1);
  // Without a ']', find gives npos and substr keeps the rest, so "[Mail" still names Mail; text
  // after ']' is ignored.
  const auto close = line.find(']');
  return trimmed(line.substr(0, close));
}

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyValue> keyValue(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) {
    return std::nullopt;
  }
  // Only the key is trimmed; the value stays raw so cleanedValue and readingWouldChange see its
  // blanks and quotes. A line starting with '=' has an empty key.
  return KeyValue{trimmed(line.substr(0, equals)), line.substr(equals + 1)};
}

// Whether reading would change the value: it drops surrounding blanks and
// one pair of enclosing quotes.
bool readingWouldChange(std::string_view value) {
  if (value.empty()) {
    return false;
  }
  // Quotes count only as a matching pair at both ends, so a lone " or 'a" is left alone.
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return isBlank(value.front()) || isBlank(value.back()) || quoted;
}

std::string cleanedValue(std::string_view raw) {
  std::string_view value = trimmed(raw);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, IniFile::kMaxValueLength));
}

}  // namespace

IniFile IniFile::parse(std::string_view bytes) {
  IniFile file;
  std::size_t start = 0;
  bool first = true;
  // Empty input gives no lines. A final "\n" ends the loop without an empty last line, and
  // serialize adds a break after every line, so "a\n\n" round-trips while "a" gains one.
  while (start < bytes.size()) {
    auto end = bytes.find('\n', start);
    const bool lastLine = end == std::string_view::npos;
    if (lastLine) {
      end = bytes.size();
    }
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      // Only the first line decides the break style; a \r on any line is stripped, and every line
      // is written back with newline_.
      if (first) {
        file.newline_ = "\r\n";
      }
    }
    first = false;
    file.lines_.emplace_back(line);
    start = end + 1;
  }
  return file;
}

std::optional<IniFile::Range> IniFile::findSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = sectionName(lines_[i]);
    // The first header with the name wins; a later repeat of the section is never searched.
    if (!name || !equalsIgnoringCase(*name, section)) {
      continue;
    }
    std::size_t end = i + 1;
    while (end < lines_.size() && !sectionName(lines_[end])) {
      ++end;
    }
    return Range{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> IniFile::findKey(const Range& range, std::string_view key) const {
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    const auto pair = keyValue(lines_[i]);
    if (pair && equalsIgnoringCase(pair->key, key)) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  const auto range = findSection(section);
  if (!range) {
    return std::nullopt;
  }
  const auto index = findKey(*range, key);
  if (!index) {
    return std::nullopt;
  }
  return cleanedValue(keyValue(lines_[*index])->value);
}

void IniFile::removeValue(std::string_view section, std::string_view key) {
  if (const auto range = findSection(section)) {
    if (const auto index = findKey(*range, key)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*index));
    }
  }
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
  std::string oneLine;
  for (const char c : value) {
    // Dropping CR and LF keeps the entry on one line: "a\r\nb" is stored as "ab".
    if (c != '\r' && c != '\n') {
      oneLine += c;
    }
  }
  // Built by appending: g++ 12 warns falsely about string concatenation here.
  std::string line(key);
  line.append(1, '=');
  // Tested before quoting: a value with a leading blank, or one already in quotes like "a", is
  // wrapped, and reading strips exactly the added pair.
  if (readingWouldChange(oneLine)) {
    // One pair of quotes, which reading takes off again, keeps it whole.
    oneLine.insert(0, 1, '"').append(1, '"');
  }
  line.append(oneLine);

  const auto range = findSection(section);
  if (!range) {
    // A blank line separates the new section unless the document is empty or already ends in a
    // blank line.
    if (!lines_.empty() && !trimmed(lines_.back()).empty()) {
      lines_.emplace_back();
    }
    std::string header(1, '[');
    header.append(section).append(1, ']');
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(line));
    return;
  }
  if (const auto index = findKey(*range, key)) {
    // Keep the key as the file spells it; only the value changes.
    std::string& existing = lines_[*index];
    // Cutting just after the first '=' keeps the key's spelling and any blanks before the '='.
    existing.resize(existing.find('=') + 1);
    existing += oneLine;
    return;
  }
  // After the section's last non-blank line, so a blank separator stays put.
  std::size_t insertAt = range->end;
  while (insertAt > range->header + 1 && trimmed(lines_[insertAt - 1]).empty()) {
    --insertAt;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

std::string IniFile::serialize() const {
  std::string bytes;
  for (const auto& line : lines_) {
    bytes += line;
    bytes += newline_;
  }
  return bytes;
}

}  // namespace vigilor
