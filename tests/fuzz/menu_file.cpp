// The pull-down definition file: every section the file's chain names (and one it does not)
// read, loaded into a pull-down on a headless desktop, drawn and run. The pull-down must hold
// every entry the section gave, however many that is.
#include <memory>
#include <string>

#include "../menus/memory_file.h"
#include "menus/menu_definition_file.h"
#include "menus/vbar.h"
#include "platform/byte_reader.h"
#include "platform/terminal/headless_terminal.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"
#include "window/desktop.h"

namespace {

constexpr std::size_t kSections = 6;

// The names in the chain of section headers, as the reader walks it.
std::vector<std::string> sectionNames(std::span<const uint8_t> file) {
  std::vector<std::string> names{"Missing"};
  uint64_t at = 0;
  while (at + menus::kMenuSectionHeaderSize <= file.size() && names.size() <= kSections) {
    std::span<const uint8_t> header = file.subspan(at, menus::kMenuSectionHeaderSize);
    std::string name;
    for (std::size_t i = 0; i < menus::kMenuSectionNameSize && header[i] != 0; ++i)
      name += static_cast<char>(header[i]);
    names.push_back(name);
    at += menus::kMenuSectionHeaderSize +
          (uint64_t{header[34]} + header[35]) * platform::readLe16(header, 36);
  }
  return names;
}

g_desktop& desktop() {
  static g_desktop* shared =
      new g_desktop(1, 0, 32, std::make_unique<platform::HeadlessTerminal>(80, 25));
  return *shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  menus::testing::MemoryFile file({data, data + size});
  for (const std::string& name : sectionNames({data, size})) {
    const menus::MenuDefinitionSection section = menus::readMenuSection(file, name);
    if (!section.found) continue;
    for (const menus::MenuDefinitionEntry& e : section.entries)
      FUZZ_CHECK(e.text.size() <= menus::kMenuTextLimit && e.help.size() <= menus::kMenuTextLimit,
                 "an entry of \"%s\" is longer than the reader keeps", name.c_str());

    g_desktop& screen = desktop();
    const int window = screen.openWindow(10, 2, 40, 12);
    screen.showWindow(window);
    {
      g_vbar bar(&screen, window, 1, 1);
      FUZZ_CHECK(bar.loadItems(file, name) == 1, "\"%s\" was read but not loaded", name.c_str());
      FUZZ_CHECK(
          bar.itemCount >= 0 && static_cast<std::size_t>(bar.itemCount) == section.entries.size(),
          "the pull-down \"%s\" counts %d of its %zu entries", name.c_str(), bar.itemCount,
          section.entries.size());
      bar.draw();
      bar.run();
    }
    screen.closeWindow(window);
  }
  return 0;
}
