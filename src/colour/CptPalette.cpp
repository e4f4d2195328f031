// SPDX-License-Identifier: GPL-3.0-or-later
#include "CptPalette.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quorin {

namespace {

// Far more than any colour table; a larger file is something else.
constexpr std::size_t LargestTable = 16u << 20;

// A complaint about one line of the table.
class TLineError {
public:
    std::string What;
};

// Gives up the current line however deep the call; ParseCptPalette catches the complaint and puts
// the name and line number in front. Being noreturn, it lets Number end without returning a value.
[[noreturn]] void Refuse(std::string what)
{
    throw TLineError{std::move(what)};
}

std::string_view Trimmed(std::string_view text)
{
    // The carriage return is included so that a line from a CRLF file loses its '\r' after the
    // split at '\n'.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        // Trailing blanks leave end equal to at, and nothing is pushed. So no word is empty, which
        // the callers rely on when they take front().
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

enum class TNumberRead { Number, NotANumber, BeyondSingle };

// A finite decimal number and nothing else, within single precision: too
// large for it, or too small to be told from 0, is a number all the same.
TNumberRead ReadNumber(std::string_view word, float& value)
{
    // from_chars takes no leading '+'; a table may write one.
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Tested before the range error, so '1e99x' is reported as not a number and '1e99' as beyond
    // single precision.
    if (end != word.data() + word.size())
        return TNumberRead::NotANumber;
    if (error == std::errc::result_out_of_range)
        return TNumberRead::BeyondSingle;
    // from_chars also accepts 'inf' and 'nan'; the finite test turns them away, so the comparisons
    // of z values and components do not meet them.
    return error == std::errc() && std::isfinite(value) ? TNumberRead::Number : TNumberRead::NotANumber;
}

float Number(std::string_view word, const char* what)
{
    float value = 0;
    switch (ReadNumber(word, value)) {
    case TNumberRead::Number:
        return value;
    case TNumberRead::BeyondSingle:
        Refuse("'" + std::string(word) + "' is beyond single precision, which holds sizes from 1.2e-38 to 3.4e+38 (" +
               what + ")");
    case TNumberRead::NotANumber:
        break;
    }
    Refuse("'" + std::string(word) + "' is not a number (" + what + ")");
}

std::uint8_t Component(std::string_view word)
{
    const float value = Number(word, "a colour component");
    if (value < 0 || value > 255)
        Refuse("colour component " + std::string(word) + " is not within 0..255");
    // Rounds a fractional component to a whole byte: 191.6 becomes 192. The range test has to come
    // first, as a float outside the byte's range has no defined conversion.
    return static_cast<std::uint8_t>(std::nearbyint(value));
}

// '30-1-1' is caught at the dash after '30', while '-5' and '1e-3' pass: the loop starts at the
// second character and lets a dash after e or E through.
bool LooksLikeHsv(std::string_view word)
{
    // h-s-v: a dash that is not a leading sign or an exponent's sign.
    for (std::size_t i = 1; i < word.size(); ++i)
        if (word[i] == '-' && word[i - 1] != 'e' && word[i - 1] != 'E')
            return true;
    return false;
}

// A colour written as one word: r/g/b, or a single grey level.
TColourEntry OneWordColour(std::string_view word)
{
    // Names are tested before HSV so that 'light-blue' is called a colour name. Taking front()
    // needs a non-empty word, which Words guarantees.
    if (std::isalpha(static_cast<unsigned char>(word.front())))
        Refuse("colour names such as '" + std::string(word) + "' are not supported; write the colour as r/g/b");
    if (LooksLikeHsv(word))
        Refuse("HSV colours such as '" + std::string(word) + "' are not supported; write the colour as r/g/b");
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    // Each slash closes one part and the text after the last slash is pushed below, so a word
    // without a slash gives one part. '1//3' gives an empty middle part, which Component refuses
    // as not a number.
    for (std::size_t slash; (slash = word.find('/', at)) != std::string_view::npos; at = slash + 1)
        parts.push_back(word.substr(at, slash - at));
    parts.push_back(word.substr(at));
    if (parts.size() == 1) {
        const std::uint8_t grey = Component(parts[0]);
        return {grey, grey, grey};
    }
    if (parts.size() != 3)
        Refuse("'" + std::string(word) + "' is not an r/g/b colour (CMYK and other models are not supported)");
    // The entry is filled blue, green, red, the reverse of the order in the table.
    return {Component(parts[2]), Component(parts[1]), Component(parts[0])};
}

// The colour at words[at..]: one word, or three (r g b) when `threeWords`.
TColourEntry ColourAt(const std::vector<std::string_view>& words, std::size_t at, bool threeWords)
{
    if (!threeWords)
        return OneWordColour(words[at]);
    // Reads words[at] to words[at + 2], so the caller must have checked the word count: of a
    // slice's 8 words the second colour takes 5, 6 and 7.
    for (std::size_t i = at; i < at + 3; ++i)
        if (std::isalpha(static_cast<unsigned char>(words[i].front())))
            Refuse("colour names such as '" + std::string(words[i]) + "' are not supported; write the colour as r g b");
    return {Component(words[at + 2]), Component(words[at + 1]), Component(words[at])};
}

// "# COLOR_MODEL = RGB": only RGB tables are read.
void CheckColourModel(std::string_view comment)
{
    comment = Trimmed(comment);
    constexpr std::string_view Key = "COLOR_MODEL";
    if (comment.substr(0, Key.size()) != Key)
        return;
    std::string_view rest = Trimmed(comment.substr(Key.size()));
    if (rest.empty() || rest.front() != '=')
        return;
    std::string model(Trimmed(rest.substr(1)));
    // Case and a leading '+' are dropped before the comparison, so 'RGB', 'rgb' and '+RGB' all
    // pass.
    std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (!model.empty() && model.front() == '+')
        model.erase(0, 1);
    if (model != "rgb")
        Refuse("colour model " + std::string(Trimmed(rest.substr(1))) + " is not supported; only RGB tables are read");
}

void ReadSpecialColour(const std::vector<std::string_view>& words, TCptPalette& palette)
{
    if (words.size() != 2 && words.size() != 4)
        Refuse("a " + std::string(words[0]) + " line takes one colour: r g b or r/g/b");
    const TColourEntry colour = ColourAt(words, 1, words.size() == 4);
    const char kind = words[0][0];
    (kind == 'B' ? palette.Below : kind == 'F' ? palette.Above : palette.Missing) = colour;
}

std::string ZText(float z)
{
    std::ostringstream text;
    text << z;
    return text.str();
}

// Takes the words by value because a closing flag is removed from its own copy.
void ReadSlice(std::vector<std::string_view> words, TCptPalette& palette)
{
    // An annotation flag may close the line: L, U or B (where to label it).
    if (words.size() == 5 || words.size() == 9)
        if (const std::string_view flag = words.back(); flag == "L" || flag == "U" || flag == "B")
            words.pop_back();
    if (words.size() != 4 && words.size() != 8)
        Refuse("a slice takes z0 r g b z1 r g b or z0 r/g/b z1 r/g/b, not " + std::to_string(words.size()) + " words");
    const bool threeWords = words.size() == 8;
    TCptSlice slice;
    slice.Low = Number(words[0], "the slice's lower value");
    slice.LowColour = ColourAt(words, 1, threeWords);
    const std::size_t highAt = threeWords ? 4 : 2;
    slice.High = Number(words[highAt], "the slice's upper value");
    slice.HighColour = ColourAt(words, highAt + 1, threeWords);
    // A width above 0 keeps TCptPalette::ColourAt from dividing by zero.
    if (!(slice.High > slice.Low))
        Refuse("the slice's upper value " + ZText(slice.High) + " is not above its lower value " + ZText(slice.Low));
    // The exact comparison works because equal texts parse to equal floats: '0.1' ending one slice
    // matches '0.1' starting the next. With the test above it keeps the slices in rising order,
    // which the binary search in TCptPalette::ColourAt needs.
    if (!palette.Slices.empty() && slice.Low != palette.Slices.back().High)
        Refuse("the slice starts at " + ZText(slice.Low) + " but the one before ends at " +
               ZText(palette.Slices.back().High) + "; slices must follow on without a gap");
    palette.Slices.push_back(slice);
}

void ReadLine(std::string_view line, TCptPalette& palette)
{
    line = Trimmed(line);
    if (line.empty())
        return;
    if (line.front() == '#') {
        CheckColourModel(line.substr(1));
        return;
    }
    // A slice's label follows a ';'.
    line = Trimmed(line.substr(0, line.find(';')));
    const std::vector<std::string_view> words = Words(line);
    if (words.empty())
        return;
    if (words[0] == "B" || words[0] == "F" || words[0] == "N")
        ReadSpecialColour(words, palette);
    else
        ReadSlice(words, palette);
}

// With t in 0..1 the result stays between a and b: from 255 to 0 at t = 0.25 gives 191.25, stored
// as 191.
std::uint8_t Mix(std::uint8_t a, std::uint8_t b, float t)
{
    return static_cast<std::uint8_t>(std::nearbyint(float(a) + t * (float(b) - float(a))));
}

} // namespace

TColourEntry TCptPalette::ColourAt(float z) const
{
    z = std::clamp(z, Low(), High());
    // A slice holds its low end but not its high one, which is the next
    // slice's low end; the last holds both.
    const auto slice = std::upper_bound(Slices.begin(), Slices.end(), z,
                                        [](float value, const TCptSlice& s) { return value < s.High; });
    // With slices 0..10 and 10..20, z = 10 fails 10 < 10 on the first, so the second is found with
    // t = 0; z = 20 finds none and falls back to the last with t = 1.
    const TCptSlice& s = slice == Slices.end() ? Slices.back() : *slice;
    const float t = (z - s.Low) / (s.High - s.Low);
    return {Mix(s.LowColour.Blue, s.HighColour.Blue, t), Mix(s.LowColour.Green, s.HighColour.Green, t),
            Mix(s.LowColour.Red, s.HighColour.Red, t)};
}

TCptPalette ParseCptPalette(std::string_view text, const std::string& name)
{
    TCptPalette palette;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        // Counted before the line is read, blank and comment lines included, so complaints match
        // an editor's numbering from 1.
        ++lineNumber;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Drops the line with its '\n'. A last line without one has end at npos and takes the
        // rest, which empties the text and ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        try {
            ReadLine(line, palette);
        } catch (const TLineError& error) {
            throw EPaletteFile(name + ":" + std::to_string(lineNumber) + ": " + error.What);
        }
    }
    if (palette.Slices.empty())
        throw EPaletteFile(name + ": holds no colour slice (lines of z0 r g b z1 r g b)");
    return palette;
}

namespace {

[[noreturn]] void CannotRead(const std::string& path, const std::string& reason)
{
    // throw_with_nested attaches the exception being handled, so the reason is first thrown and
    // caught here to become the nested one.
    try {
        throw std::runtime_error(reason);
    } catch (...) {
        std::throw_with_nested(EPaletteFile("Cannot read the colour table " + path));
    }
}

} // namespace

TCptPalette ReadCptPalette(const std::string& path)
{
    // The error_code overload does not throw: when the path cannot be examined it returns false,
    // and opening the file below then reports the reason.
    std::error_code error;
    // A folder opens as a stream but fails on its first read.
    if (std::filesystem::is_directory(path, error))
        CannotRead(path, std::strerror(EISDIR));
    std::ifstream file(path, std::ios::binary);
    if (!file)
        CannotRead(path, std::strerror(errno));
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(file), {});
    } catch (const std::exception&) {
        CannotRead(path, std::strerror(errno));
    }
    if (file.bad())
        CannotRead(path, std::strerror(errno));
    if (text.size() > LargestTable)
        throw EPaletteFile(path + ": too large for a colour table");
    return ParseCptPalette(text, path);
}

} // namespace quorin
