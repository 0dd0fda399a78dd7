#pragma once
// The text of menu.toml: the generated-file header, the terminal and editor
// rows, then one submenu per category.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "categories.h"
#include "tomlwriter/tomlwriter.h"

namespace halvane::menugen::emit {

extern const std::string_view HEADER;

// The item label: the name, or "<name> — <description in lower case>" when
// the description adds something (cut to 47 characters and "..." past 50).
std::string item_label(const DesktopEntry& entry, bool descriptions);

// One item table with `label`, `command` and, when given, `icon`.
tomlw::Table menu_item(std::string_view label, std::string_view command, const std::optional<std::string>& icon);

// The icon lookup; empty with --no-icons.
using IconLookup = std::function<std::optional<std::filesystem::path>(std::string_view icon)>;

std::string menu_toml(std::span<const Bucket> buckets, std::string_view terminal, std::string_view editor,
                      std::string_view editor_program, bool descriptions, const IconLookup& icons);

}  // namespace halvane::menugen::emit
