#include "paths.h"

#include <sys/stat.h>

#include <algorithm>

#include "common/utf8.h"

namespace halvane::menugen {

std::string path_text(const fs::path& p) { return utf8::sanitize(p.native()); }

std::vector<std::string> components(const fs::path& p) {
    const std::string& s = p.native();
    std::vector<std::string> out;
    if (s.starts_with('/')) out.push_back("/");
    size_t i = 0;
    while (i <= s.size()) {
        size_t end = s.find('/', i);
        if (end == std::string::npos) end = s.size();
        std::string name = s.substr(i, end - i);
        if (!name.empty() && (name != "." || (i == 0 && out.empty()))) out.push_back(std::move(name));
        i = end + 1;
    }
    return out;
}

bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

bool path_less(const fs::path& a, const fs::path& b) {
    const auto ca = components(a), cb = components(b);
    return std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end());
}

std::optional<std::string_view> extension(std::string_view file_name) {
    const size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || file_name == "..") return std::nullopt;
    return file_name.substr(dot + 1);
}

namespace {

bool stat_is(const fs::path& p, mode_t type) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

}  // namespace

bool regular_file_at(const fs::path& p) { return stat_is(p, S_IFREG); }
bool directory_at(const fs::path& p) { return stat_is(p, S_IFDIR); }

}  // namespace halvane::menugen
