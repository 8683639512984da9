/*
 * Records every requested conversion operation so document tests can check the sequence the
 * document code asked for. Each method first pushes its name onto `calls`, with a title, source or
 * target where it has one. Record updates write the given values straight into the record and
 * report success. Copying and reading use the real file system. The HTML-lite conversion only adds
 * a "lite:" prefix when entities are wanted, and the text body is the named file with its tags
 * stripped.
 */
#include "shell/documents/testing/recording_conversion.h"

#include "core/files/file_path.h"
#include "core/util/folders.h"

namespace shell::testing {

std::optional<std::string> RecordingConversion::copy_object_file(object_record& record, const std::string& folder)
{
    // The entry is pushed before any early return, so even a copy with nothing to do appears in
    // `calls`.
    calls.push_back("copy_object_file " + record.title.str());
    // copy_folder is set on every path, including both early returns below.
    record.copy_folder = folder;
    if (record.source.empty())
        return std::string(); // a pull file without a picture: nothing to copy, as in the program
    // A pulled object stays at its address, as the program's own copy leaves it.
    if (record.pulled != 0)
        return record.source.str();
    // The copy is named by the record's title joined to the given folder.
    const auto copy = core::path_combine(folder, record.title);
    // A failed copy gives nullopt, which callers can tell apart from the empty string that means
    // there was nothing to copy.
    if (!core::file_path(record.source.str()).copy_to(copy))
        return std::nullopt;
    return copy;
}

bool RecordingConversion::move_object_file(pullfile_record& record, const std::string&)
{
    // Nothing is moved; the call only records the title and reports success.
    calls.push_back("move_object_file " + record.file.title.str());
    return true;
}

bool RecordingConversion::update_picture_record(picture_record& record, const std::string& source,
    const std::string& text, std::int32_t pulled, const std::string&)
{
    calls.push_back("update_picture_record " + source);
    // All three values are stored exactly as given; the working folder is ignored.
    record.source = source;
    record.alternate_text = text;
    record.pulled = pulled;
    return true;
}

bool RecordingConversion::update_flash_record(flash_record& record, const std::string& source, std::int32_t pulled,
    const std::string&)
{
    calls.push_back("update_flash_record " + source);
    record.source = source;
    record.pulled = pulled;
    return true;
}

bool RecordingConversion::update_pullfile_record(pullfile_record& record, const std::string& picture_source,
    const std::string& picture_text, std::int32_t picture_pulled)
{
    calls.push_back("update_pullfile_record " + picture_source);
    // The picture is rebuilt from its three values, replacing whatever picture the record held
    // before.
    record.picture = construct_picture_record_from_source(picture_source, picture_text, picture_pulled);
    return true;
}

bool RecordingConversion::update_clickto_record(pullfile_record& record, const std::string& source, std::int32_t,
    const std::string&, const std::string&, std::int32_t, std::int32_t, const std::string&)
{
    calls.push_back("update_clickto_record " + source);
    // Only the file's source is taken from the arguments; the pulled flag, picture values and show
    // size are ignored.
    record.file.source = source;
    return true;
}

bool RecordingConversion::change_clickto_object(clickto_record& record, int, const std::string& target,
    const std::string&, const std::string&, const std::string&, std::int32_t, const std::string&)
{
    calls.push_back("change_clickto_object " + target);
    record.target = target;
    return true;
}

bool RecordingConversion::reset_object_record(pullfile_record& record)
{
    calls.push_back("reset_object_record " + record.file.title.str());
    // The picture goes back to its default value; the file part of the record is left as it was.
    record.picture = {};
    return true;
}

std::optional<std::string> RecordingConversion::write_clickto_page(std::string_view target, int page_number)
{
    calls.push_back("write_clickto_page " + std::string(target));
    // Nothing is written to disk; the path comes from the page number alone, so page 3 gives
    // "/pages/clickto3_.htm".
    return "/pages/clickto" + std::to_string(page_number) + "_.htm";
}

std::optional<std::string> RecordingConversion::find_flash_movie(std::string_view object_text)
{
    calls.push_back("find_flash_movie");
    // Takes the text between the quotes of the first value="..." found; 7 is the length of
    // `value="`. For example, `<param name=movie value="m.swf">` gives "m.swf", and text with no
    // such attribute gives nullopt.
    const auto value = object_text.find("value=\"");
    if (value == std::string_view::npos)
        return std::nullopt;
    const auto end = object_text.find('"', value + 7);
    return std::string(object_text.substr(value + 7, end - value - 7));
}

bool RecordingConversion::replace_generated_text(std::string&)
{
    calls.push_back("replace_generated_text");
    return true;
}

std::optional<ConversionServices::generated_page> RecordingConversion::generate_meta_and_form(std::string_view page)
{
    calls.push_back("generate_meta_and_form");
    // The generated page is the input page, unchanged.
    return generated_page {std::string(page)};
}

std::optional<std::string> RecordingConversion::convert_file_for_aol(const std::string& path)
{
    calls.push_back("convert_file_for_aol");
    // The hook runs after the call is recorded but before the file is read, so a test can change
    // the file or observe the timing.
    if (on_convert_file_for_aol)
        on_convert_file_for_aol();
    // The converted text is the file's contents, unchanged.
    return core::ReadFileToString(path);
}

std::optional<std::string> RecordingConversion::convert_for_aol(const std::string& html, bool entities)
{
    calls.push_back("convert_for_aol");
    // For example, "<p>" with entities set gives "lite:<p>", and without them gives "<p>".
    return entities ? "lite:" + html : html;
}

std::optional<std::string> RecordingConversion::get_page_text(const std::string& url)
{
    calls.push_back("get_page_text");
    std::string text;
    bool in_tag = false;
    for (char c : core::ReadFileToString(url.substr(url.find("://") + 3))) {
        if (c == '<')
            in_tag = true;
        else if (c == '>')
            in_tag = false;
        else if (!in_tag)
            text += c;
    }
    // Tags vanish without any replacement, so "a<br>b" becomes "ab" and "<p>hi</p>" becomes "hi".
    return text;
}

}
