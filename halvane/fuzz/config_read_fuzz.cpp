// libFuzzer target: any bytes as a configuration document. Reading must end in a
// record or an error, never in a crash, a hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto r = halvane::config::read_document(text);
    if (!r && r.error().message.empty()) __builtin_trap();
    (void)halvane::config::parse_color(text);
    return 0;
}
