#pragma once
// Reading one configuration document (TOML) into a PartialConfig.
#include <cstdint>
#include <expected>
#include <string_view>

#include "common/result.h"
#include "config/schema.h"
#include "tomlreader/error.h"

namespace halvane::config {

using tomlreader::display;
using tomlreader::ReadError;
using tomlreader::Span;

// Parses and reads one document. The error's message is the full display text
// (see display() in tomlreader/error.h), ready to embed in a log line or warning.
Result<PartialConfig> read_document(std::string_view text);

// The same, keeping the error's parts (message, span, key path).
std::expected<PartialConfig, ReadError> read_document_detailed(std::string_view text);

// A colour text: trimmed, leading "#"s and "0x" pairs removed, then hexadecimal
// into 32 bits. The error message is "bad color '{text}': {reason}".
Result<uint32_t> parse_color(std::string_view text);

// The `mod-key` word to its X modifier mask (ASCII case-insensitive, untrimmed);
// the error message is "unknown mod-key '{lower-cased text}'".
Result<uint16_t> parse_mod_key(std::string_view text);

}  // namespace halvane::config
