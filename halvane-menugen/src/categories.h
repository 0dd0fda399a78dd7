#pragma once
// Where each application goes in the menu: the category table, the choice
// of one submenu per entry, and the order and duplicate rules of a submenu.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop.h"

namespace halvane::menugen {

struct CategoryRow {
    std::string_view label;
    std::span<const std::string_view> categories;
};

extern const std::span<const CategoryRow> CATEGORIES;
inline constexpr std::string_view OTHER = "Other";

struct Bucket {
    std::string label;
    std::vector<DesktopEntry> entries;
    friend bool operator==(const Bucket&, const Bucket&) = default;
};

// One empty bucket per table row, then "Other".
std::vector<Bucket> new_buckets();

// The label of the bucket for an entry's categories: the entry's own order
// first, then the table's.
std::string_view category_of(std::span<const std::string> categories);

// By the lower-cased names, byte by byte.
bool lowercase_less(const DesktopEntry& a, const DesktopEntry& b);

// Puts the entry into the bucket its categories choose.
void file_entry(std::vector<Bucket>& buckets, DesktopEntry entry);

// Sorts every bucket stably, drops neighbours that are the same entry, and
// removes the empty buckets.
void clean_buckets(std::vector<Bucket>& buckets);

}  // namespace halvane::menugen
