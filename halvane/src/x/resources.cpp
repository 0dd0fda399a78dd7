#include "x/resources.h"

#include "common/utf8.h"

namespace halvane::x {

std::optional<std::string> resource_manager_text(Conn& conn, Window root) {
    auto r = conn.get_property(root, atom::RESOURCE_MANAGER, atom::STRING, 0, 65536);
    if (!r) return std::nullopt;
    // A property of another type comes back without bytes and reads as empty.
    return std::string(r->value.begin(), r->value.end());
}

std::vector<ResourceLine> halvane_resource_lines(std::string_view raw) {
    std::string text = utf8::sanitize(raw);
    std::vector<ResourceLine> out;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = utf8::trim(line.substr(0, colon));
        std::string_view value = utf8::trim(line.substr(colon + 1));
        if (name == RESOURCE_BORDER_WIDTH || name == RESOURCE_BORDER_COLOR || name == RESOURCE_BORDER_COLOR_FOCUSED)
            out.push_back(ResourceLine{std::string(name), std::string(value)});
    }
    return out;
}

}  // namespace halvane::x
