/*
 * Sorts desktop entries into menu submenus. Each row of the table below maps desktop-entry
 * category words to one submenu label, and the rows' order is the menu's order. A run calls
 * new_buckets once, then file_entry for each entry, then clean_buckets, which sorts each submenu
 * by lower-cased name, drops repeated entries and removes the submenus nothing was filed into.
 */
#include "categories.h"

#include <algorithm>

#include "common/utf8.h"

namespace halvane::menugen {

namespace {


constexpr std::string_view TERMINALS[] = {"TerminalEmulator"};
constexpr std::string_view FILE_MANAGERS[] = {"FileManager"};
constexpr std::string_view BROWSERS[] = {"WebBrowser"};
constexpr std::string_view EMAIL[] = {"Email"};
constexpr std::string_view DEVELOPMENT[] = {"Development", "IDE", "TextEditor"};
constexpr std::string_view GRAPHICS[] = {"Graphics", "Photography", "ImageEditor", "RasterGraphics",
                                         "VectorGraphics"};
constexpr std::string_view AUDIO[] = {"Audio", "Music", "Mixer", "Player"};
constexpr std::string_view VIDEO[] = {"Video", "AudioVideo", "TV"};
constexpr std::string_view OFFICE[] = {"Office", "WordProcessor", "Spreadsheet", "Presentation", "Publishing"};
constexpr std::string_view SCIENCE[] = {"Science", "Math", "Astronomy", "Chemistry", "Physics", "Education"};
constexpr std::string_view GAMES[] = {"Game",       "ArcadeGame",   "BoardGame",   "BlocksGame", "CardGame",
                                      "Simulation", "StrategyGame", "RolePlaying", "ActionGame"};
constexpr std::string_view INTERNET[] = {"Network", "Chat", "InstantMessaging", "IRCClient", "P2P", "RemoteAccess"};
constexpr std::string_view MULTIMEDIA[] = {"Multimedia", "Recorder", "DiscBurning"};
// TerminalEmulator, FileManager and TextEditor appear in two rows, so the earlier row takes them:
// TerminalEmulator alone goes to "Terminals", never to "System".
constexpr std::string_view SYSTEM[] = {"System", "Monitor", "TerminalEmulator", "FileManager", "PackageManager"};
constexpr std::string_view SETTINGS[] = {"Settings", "DesktopSettings", "HardwareSettings", "Accessibility"};
constexpr std::string_view UTILITIES[] = {"Utility", "Archiving", "Compression", "Calculator", "Clock",
                                          "TextEditor"};

// Row order matters twice: it is the order of the submenus, and it breaks ties in category_of when
// one category word appears in several rows.
constexpr CategoryRow ROWS[] = {
    {"Terminals", TERMINALS}, {"File Managers", FILE_MANAGERS}, {"Web Browsers", BROWSERS},
    {"Email", EMAIL},         {"Development", DEVELOPMENT},     {"Graphics", GRAPHICS},
    {"Audio", AUDIO},         {"Video", VIDEO},                 {"Office", OFFICE},
    {"Science", SCIENCE},     {"Games", GAMES},                 {"Internet", INTERNET},
    {"Multimedia", MULTIMEDIA}, {"System", SYSTEM},             {"Settings", SETTINGS},
    {"Utilities", UTILITIES},
};

}  // namespace

const std::span<const CategoryRow> CATEGORIES(ROWS);

std::vector<Bucket> new_buckets() {
    std::vector<Bucket> buckets;
    for (const CategoryRow& row : CATEGORIES) buckets.push_back({std::string(row.label), {}});
    // "Other" comes after every table row, so entries that match no row end up in the last
    // submenu.
    buckets.push_back({std::string(OTHER), {}});
    return buckets;
}

// The entry's own category order comes first, so ["Utility", "TerminalEmulator"] gives
// "Utilities", because "Utility" is tried against all rows before "TerminalEmulator" is. An empty
// list gives "Other".
std::string_view category_of(std::span<const std::string> categories) {
    for (const std::string& c : categories)
        for (const CategoryRow& row : CATEGORIES)
            if (std::find(row.categories.begin(), row.categories.end(), c) != row.categories.end())
                return row.label;
    return OTHER;
}

bool lowercase_less(const DesktopEntry& a, const DesktopEntry& b) {
    // The whole strings are lower-cased and then compared byte by byte, the same key that
    // clean_buckets sorts on.
    return utf8::to_lower(a.name) < utf8::to_lower(b.name);
}

void file_entry(std::vector<Bucket>& buckets, DesktopEntry entry) {
    const std::string_view label = category_of(entry.categories);
    // The label has to match a bucket, which holds for buckets from new_buckets. If no bucket has
    // the label, the entry is dropped without notice.
    for (Bucket& b : buckets)
        if (b.label == label) {
            b.entries.push_back(std::move(entry));
            return;
        }
}

void clean_buckets(std::vector<Bucket>& buckets) {
    for (Bucket& b : buckets) {
        // Lower-case each name once rather than in every comparison.
        std::vector<std::pair<std::string, DesktopEntry>> keyed;
        // The entries are moved out, so b.entries only holds moved-from values until it is cleared
        // below.
        for (DesktopEntry& e : b.entries) keyed.emplace_back(utf8::to_lower(e.name), std::move(e));
        // Because the sort is stable, entries with the same key keep their scan order, so of two
        // equal entries the one scanned first is kept.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        b.entries.clear();
        for (auto& [key, e] : keyed)
            if (b.entries.empty() || !desktop::same_entry(b.entries.back(), e)) b.entries.push_back(std::move(e));
    }
    // This runs after dedup, so a bucket is removed only when nothing was filed into it.
    std::erase_if(buckets, [](const Bucket& b) { return b.entries.empty(); });
}

}  // namespace halvane::menugen
