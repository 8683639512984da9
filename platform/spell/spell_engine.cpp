/*
 * Wraps Hunspell for callers that use UTF-8. open checks both files itself, so it can say why they
 * are unfit before Hunspell loads them. It then reads the dictionary's encoding and, when that is
 * not UTF-8, sets up a converter in each direction. Every word passed in is first put in composed
 * form and then converted for the dictionary, and suggestions are converted back. Ignored words
 * live only in a set the engine holds, keyed by composed form with plain apostrophes, while added
 * words go into Hunspell's in-memory dictionary.
 */
#include "platform/spell/spell_engine.h"

#include "platform/files/regular_file.h"
#include "platform/text/iconv_converter.h"

#include <algorithm>
#include <cerrno>
#include <hunspell.hxx>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace platform::spell {

namespace {

// The most bytes read from either dictionary file: 256 MiB.
constexpr std::size_t max_dictionary_bytes = std::size_t(256) << 20;

// The file's bytes, or in `error` why there are none to read.
bool read_dictionary_file(const std::string& path, std::string& bytes, std::string& error)
{
    auto file = files::read_regular_file(path, max_dictionary_bytes);
    if (file.result == files::regular_file::outcome::missing) {
        error = "missing: " + path;
        return false;
    }
    if (file.result == files::regular_file::outcome::unusable) {
        error = path + " " + file.problem;
        return false;
    }
    // An empty file is refused here, so Hunspell never loads one.
    if (file.bytes.empty()) {
        error = path + " is empty";
        return false;
    }
    bytes = std::move(file.bytes);
    return true;
}

// A word list starts with the count of its words.
bool starts_with_word_count(std::string_view dic)
{
    // Skips a byte-order mark and leading blanks, then needs a run of digits with at least one
    // non-zero digit, ended by the text's end, a line end, a blank or "/". So "120\n" and "007 "
    // pass, while "0\n", "word" and "12x" do not.
    if (dic.substr(0, 3) == "\xEF\xBB\xBF")
        dic.remove_prefix(3);
    while (!dic.empty() && (dic.front() == ' ' || dic.front() == '\t'))
        dic.remove_prefix(1);
    std::size_t digits = 0;
    bool positive = false;
    for (; digits < dic.size() && dic[digits] >= '0' && dic[digits] <= '9'; ++digits)
        positive = positive || dic[digits] != '0';
    return positive && (digits == dic.size() || dic[digits] == '\n' || dic[digits] == '\r' || dic[digits] == ' '
        || dic[digits] == '\t' || dic[digits] == '/');
}

// The dictionary's encoding as the system's converter names it.
std::string converter_name(const std::string& encoding)
{
    // A name such as "microsoft-cp1251" becomes "CP1251"; names other than these two kinds pass
    // unchanged.
    if (encoding.rfind("microsoft-cp", 0) == 0)
        return "CP" + encoding.substr(12);
    if (encoding == "TIS620-2533")
        return "TIS-620";
    return encoding;
}

// The whole text converted, or false when a character cannot be.
bool convert(iconv_t descriptor, std::string_view text, std::string& out)
{
    out.clear();
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char buffer[256];
    (void)iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    while (in_left > 0) {
        char* dst = buffer;
        std::size_t dst_left = sizeof buffer;
        const std::size_t result = iconv(descriptor, &in, &in_left, &dst, &dst_left);
        out.append(buffer, sizeof buffer - dst_left);
        // E2BIG only means the 256-byte buffer is full: its bytes are kept and the loop goes on
        // with the rest. Any other failure, such as a character the target encoding lacks or a
        // cut-off sequence, ends with false.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG)
            return false;
    }
    return true;
}

// The word in its composed form: a letter and its accent written apart, as some systems
// and keyboards write them, become the one character a dictionary keeps.
std::string composed(std::string_view word)
{
    // Pure ASCII has nothing to compose, so ICU is skipped.
    if (std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(word);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // If ICU cannot normalise, the word is used as written rather than refused.
    if (U_FAILURE(status))
        return std::string(word);
    const auto normal = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), static_cast<std::int32_t>(word.size()))), status);
    if (U_FAILURE(status))
        return std::string(word);
    std::string out;
    return normal.toUTF8String(out);
}

// The word with each typographic apostrophe written as the plain one. Dictionaries keep
// their words with the plain one and read the other as it, but a word added to the live
// dictionary is kept as written and then never matched.
std::string plain_apostrophes(std::string word)
{
    constexpr std::string_view typographic = "\xE2\x80\x99";
    // The search resumes one byte past the replacement, which is a single byte, so a run of
    // typographic apostrophes is replaced in full.
    for (auto at = word.find(typographic); at != std::string::npos; at = word.find(typographic, at + 1))
        word.replace(at, typographic.size(), "'");
    return word;
}

}

// The two directions of conversion for a dictionary kept outside UTF-8; open is the only place
// that creates them.
struct converters {
    text::iconv_converter to_dictionary;
    text::iconv_converter from_dictionary;
};

// Defaulted here, where Hunspell and converters are complete types, as the unique_ptr members of
// incomplete types require.
spell_engine::~spell_engine() = default;
spell_engine::spell_engine(spell_engine&&) noexcept = default;
spell_engine& spell_engine::operator=(spell_engine&&) noexcept = default;

std::unique_ptr<spell_engine> spell_engine::open(const dictionary_files& files, std::string& error)
{
    std::string aff;
    std::string dic;
    // The affix file is read first, so when both are missing the error names the affix file.
    if (!read_dictionary_file(files.aff, aff, error) || !read_dictionary_file(files.dic, dic, error))
        return nullptr;
    if (!starts_with_word_count(dic)) {
        error = files.dic + " does not start with its word count";
        return nullptr;
    }
    std::unique_ptr<spell_engine> engine(new spell_engine());
    // Hunspell reads the files again by path; the checks above only make sure they are fit.
    engine->hunspell_ = std::make_unique<Hunspell>(files.aff.c_str(), files.dic.c_str());
    engine->encoding_ = engine->hunspell_->get_dict_encoding();
    // Only these two spellings count as UTF-8; any other name goes through a converter.
    engine->utf8_ = engine->encoding_ == "UTF-8" || engine->encoding_ == "utf-8";
    if (!engine->utf8_) {
        const std::string name = converter_name(engine->encoding_);
        engine->converters_.reset(new converters {{name, "UTF-8"}, {"UTF-8", name}});
        // If either direction cannot be set up, open returns nothing; "SET NO-SUCH-ENCODING" ends
        // here.
        if (!engine->converters_->to_dictionary.ok() || !engine->converters_->from_dictionary.ok()) {
            error = files.aff + " names an encoding the system cannot convert: " + engine->encoding_;
            return nullptr;
        }
    }
    // Must come after the converters are set up, since from_dictionary uses them. WORDCHARS that
    // cannot be converted gives an empty set.
    engine->word_chars_ = word_characters(engine->from_dictionary(engine->hunspell_->get_wordchars_cpp()));
    return engine;
}

bool spell_engine::to_dictionary(std::string_view word, std::string& out) const
{
    out = composed(word);
    if (utf8_)
        return true;
    // The composed word is moved aside because convert clears `out` before writing to it.
    const std::string utf8 = std::move(out);
    return convert(converters_->to_dictionary.get(), utf8, out);
}

std::string spell_engine::from_dictionary(const std::string& word) const
{
    std::string out;
    // A word that cannot be converted back comes out empty, and suggest then drops it.
    if (utf8_ || !convert(converters_->from_dictionary.get(), word, out))
        return utf8_ ? word : std::string();
    return out;
}

bool spell_engine::check(std::string_view word) const
{
    // Matched in the same form ignore stored, so either writing of accents and apostrophes
    // matches.
    if (ignored_.count(plain_apostrophes(composed(word))) != 0)
        return true;
    std::string held;
    // A word the dictionary's encoding cannot hold is answered as correct rather than questioned.
    return !to_dictionary(word, held) || hunspell_->spell(held);
}

std::vector<std::string> spell_engine::suggest(std::string_view word) const
{
    std::string held;
    if (!to_dictionary(word, held))
        return {};
    std::vector<std::string> suggestions;
    for (const auto& suggestion : hunspell_->suggest(held)) {
        auto text = from_dictionary(suggestion);
        if (!text.empty())
            suggestions.push_back(std::move(text));
    }
    return suggestions;
}

void spell_engine::ignore(std::string_view word) { ignored_.emplace(plain_apostrophes(composed(word))); }

void spell_engine::add(std::string_view word)
{
    // As written, for a dictionary that reads apostrophes as they are, and plain.
    std::string held;
    if (to_dictionary(word, held))
        hunspell_->add(held);
    const auto plain = plain_apostrophes(std::string(word));
    // The plain form is added only when it differs from the word as written; to_dictionary
    // composes it as well.
    if (plain != word && to_dictionary(plain, held))
        hunspell_->add(held);
}

}
