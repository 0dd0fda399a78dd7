#pragma once
// The small text rules every reader of the Fluxbox files shares: lines, words,
// bracketed texts and the strict number forms.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::import {

// The text cut at each "\n" (a "\r" before it dropped), each line trimmed of
// Unicode white space.
std::vector<std::string_view> trimmed_lines(std::string_view text);
// The lines of the bytes as they stand, each with its "\n".
std::vector<std::string_view> raw_lines(std::string_view bytes);
// The same without the line ends ("\n", or "\r\n").
std::vector<std::string_view> untrimmed_lines(std::string_view bytes);

// Whether a line ends in a backslash that no backslash before it escapes:
// one that goes on with the next line, for the shell and for X resources.
bool continues(std::string_view line);

// Words separated by runs of Unicode white space.
std::vector<std::string_view> words(std::string_view text);
std::string_view first_word(std::string_view text);
// The text after the first word, trimmed.
std::string_view after_first_word(std::string_view text);

// The trimmed text between the first `open` and the first `close` after it.
std::optional<std::string_view> delimited_text(std::string_view line, char open, char close);
// The same for a field of the menu file, where an escaped delimiter neither
// opens nor closes the field. In a label a backslash escapes any character:
// `(Xclock (analog\))` is "Xclock (analog)", "\\" one backslash. In a command
// only the escaped closing delimiter loses its backslash, so `{printf "a\n"}`
// keeps its "\n".
enum class Escapes { All, CloseOnly };
struct Field {
    std::string text;
    size_t open;  // where its opening delimiter stands in the line
    size_t end;   // just past its closing delimiter
};
// The first field whose opening delimiter stands at or after `from`.
std::optional<Field> escaped_field(std::string_view line, char open, char close, Escapes escapes = Escapes::All,
                                   size_t from = 0);

// At most one leading "+", then ASCII digits only, at most `max`.
std::optional<uint64_t> parse_unsigned(std::string_view text, uint64_t max);
// An optional "+" or "-", then ASCII digits only, within [min, max].
std::optional<int64_t> parse_signed(std::string_view text, int64_t min, int64_t max);

// Each byte as the Latin-1 character of that number.
std::string latin1_to_utf8(std::string_view bytes);

// The bytes of an input file as UTF-8 text: valid UTF-8 as it is, anything
// else read as Latin-1, as Fluxbox reads it. A leading byte-order mark is
// dropped: it belongs to no line.
struct InputText {
    std::string text;
    bool latin1 = false;  // the bytes were not valid UTF-8
};
InputText decode_text(std::string_view bytes);
std::string_view without_bom(std::string_view bytes);

// Text for messages: bytes that are not UTF-8 become U+FFFD, and control
// bytes (a line break, ESC) are shown escaped, \n and \x1b.
std::string display(std::string_view text);

}  // namespace halvane::import
