#include "IniFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Reports at exit how many inputs the run went through, so a run that did
// little work is seen as such.
struct InputCount {
  unsigned long long inputs = 0;
  ~InputCount() { std::fprintf(stderr, "ini_fuzzer: %llu inputs run\n", inputs); }
};
InputCount count;

}  // namespace

// Feeds arbitrary bytes to the settings-file reader and checks that writing a
// value and reading the document back gives that value again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ++count.inputs;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vigilor::IniFile file = vigilor::IniFile::parse(bytes);
  for (const char* key : {"Motion", "SnapFile", "Pass", "Body"}) {
    const auto value = file.value("Vigilor", key);
    if (value && value->size() > vigilor::IniFile::kMaxValueLength) {
      std::abort();
    }
  }
  file.setValue("Email", "Body", "Hello%!%World");
  file.setValue("NewSection", "Key", "value");
  const vigilor::IniFile reread = vigilor::IniFile::parse(file.serialize());
  if (reread.value("Email", "Body") != file.value("Email", "Body") ||
      reread.value("NewSection", "Key") != std::string("value")) {
    std::abort();
  }
  return 0;
}
