/*
 * Runs a compiled sed program over input streams. main parses the flags and hands the script text
 * to the compiler. It binds output channel 0 to the output stream and one channel to each w file,
 * then calls execute for stdin or for each named file in turn. execute wraps the stream in a
 * line_reader and an executor, whose run_input loop reads a line into the pattern space, walks the
 * commands through selects and perform, then autoprints and flushes queued appends. All per-run
 * state lives in run_state and lasts across inputs, so line numbers, hold space, ranges and a
 * pending n or N carry from one file to the next; finish flushes every channel and starts a fresh
 * run_state.
 */
#include "core/sed/sed_engine.h"

#include "core/sed/sed_compiler.h"

#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

namespace hevtools {

using namespace sed;

namespace {

// 64 KiB: both the size of each read block and the amount of buffered output at which a channel
// writes to its stream.
constexpr std::size_t block_size = std::size_t(1) << 16;

// Reads lines from a stream buffer in blocks.
class line_reader {
public:
    // A null stream leaves buffer_ null, so fill fails at once and the first read reports end of
    // input.
    explicit line_reader(std::istream* stream) : buffer_(stream ? stream->rdbuf() : nullptr), block_(block_size) { }

    // Reads the next line (without its line end) into or onto out; false at the end of input.
    bool read(std::string& out, bool append, bool& ended_with_newline, std::size_t limit, bool& too_long)
    {
        // read returns true with too_long set, so the caller can tell an over-long line from the
        // end of input.
        too_long = false;
        // End of input is reported only when no unread bytes are left and no block can be filled;
        // an empty last block never yields an empty line.
        if (begin_ == end_ && !fill())
            return false;
        // Append mode keeps what out holds, which N uses to join lines; otherwise the line
        // replaces it.
        if (!append)
            out.clear();
        for (;;) {
            const char* start = block_.data() + begin_;
            const void* newline = std::memchr(start, '\n', end_ - begin_);
            // take counts the bytes before the newline, or the whole rest of the block when it has
            // none.
            std::size_t take = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : end_ - begin_;
            // The limit is checked before appending, so out never exceeds it; e.g. limit 10, out 8
            // and take 5 gives 13 > 10, too_long is set and the block's bytes stay unread.
            if (out.size() + take > limit) {
                too_long = true;
                return true;
            }
            if (!newline && out.capacity() < out.size() + take + block_size) {
                // A long line: grow in few large steps, no further than the stream says is left.
                // A stream that tells of nothing left may be at its end (a last line without its
                // line end): the string's own growth serves it.
                const std::streamsize left = buffer_->in_avail();
                if (left > 0) {
                    // The step is the larger of four times the current length and 16 MiB, capped
                    // by what in_avail reports; e.g. 1 MiB so far with 3 MiB left reserves 3 MiB
                    // more.
                    const std::size_t step = std::min(std::max(4 * (out.size() + take), std::size_t(16) << 20),
                        static_cast<std::size_t>(left));
                    out.reserve(std::min(out.size() + take + step, limit) + 1);
                }
            }
            out.append(start, take);
            begin_ += take;
            if (newline) {
                // Steps over the newline itself, so the next read starts on the following line.
                ++begin_;
                ended_with_newline = true;
                return true;
            }
            // No newline in this block: refill and keep scanning; if the input ends here, the text
            // collected so far is a last line with no line end.
            if (!fill()) {
                ended_with_newline = false;
                return true;
            }
        }
    }

    // May fill the next block to answer, which lets read_line know whether the line just read is
    // the last one before any further read.
    bool exhausted() { return begin_ == end_ && !fill(); }

private:
    bool fill()
    {
        // done_ makes the end final: after one empty or failed read, sgetn is never called again.
        if (done_ || !buffer_)
            return false;
        std::streamsize got = 0;
        // An exception thrown by the stream buffer is taken as the end of input.
        try {
            got = buffer_->sgetn(block_.data(), static_cast<std::streamsize>(block_.size()));
        } catch (...) {
            got = 0;
        }
        if (got <= 0) {
            done_ = true;
            return false;
        }
        begin_ = 0;
        end_ = static_cast<std::size_t>(got);
        return true;
    }

    std::streambuf* buffer_;
    std::vector<char> block_;
    std::size_t begin_ = 0, end_ = 0;
    bool done_ = false;
};

// One output stream, written in blocks. A line end owed by a last line without one is written
// before anything else goes to the stream.
struct channel {
    // With no stream, text is still gathered in pending and then dropped on each write_pending.
    std::ostream* stream = nullptr;
    std::string name;
    std::string pending;
    // Set by write_space for a last line that had no line end; the newline is written only if more
    // text follows on this channel, so the output ends the way the input did.
    bool owed_newline = false;

    void write(const char* data, std::size_t size)
    {
        if (owed_newline) {
            pending.push_back('\n');
            owed_newline = false;
        }
        // pending is written first so that the large text keeps its place after what came before
        // it.
        if (size >= block_size) {
            // Large texts go straight to the stream instead of through a second copy.
            write_pending();
            if (stream)
                stream->write(data, static_cast<std::streamsize>(size));
            return;
        }
        pending.append(data, size);
        if (pending.size() >= block_size)
            write_pending();
    }
    void write(std::string_view text) { write(text.data(), text.size()); }
    void write_pending()
    {
        if (!pending.empty() && stream)
            stream->write(pending.data(), static_cast<std::streamsize>(pending.size()));
        pending.clear();
    }
    void flush()
    {
        write_pending();
        if (stream)
            stream->flush();
    }
};

// active is true while the range covers lines; remaining counts the lines still left in a range
// whose second address is relative.
struct range_state {
    bool active = false;
    std::uint32_t remaining = 0;
};

}

struct sed_engine::run_state {
    program prog;
    std::vector<channel> channels;
    std::vector<range_state> ranges;
    // Commands a and r that have been queued, in order, until the end of the cycle or until n, N
    // or q flushes them.
    std::vector<const command*> appends;
    matcher match;
    // result is the substitution scratch space, kept here so its capacity is reused from line to
    // line.
    std::string pattern, hold, result;
    std::uint32_t line_number = 0;
    bool no_autoprint = false;
    bool last_line = false;
    bool missing_newline = false; // the current last line had no line end
    // Set by a successful s and cleared by t, T and a failed s.
    bool substituted = false;
    bool quit = false;
    // deleted ends the cycle with no autoprint; restart makes the next cycle run on the current
    // pattern space without reading; jump says jump_to set next_index.
    bool deleted = false, restart = false, jump = false;
    // Branches taken since a line was last read; compared with branch_limit.
    std::uint64_t branches = 0;
    // Index of an n or N command that ran out of input while more files remain; the next execute
    // resumes there.
    std::optional<std::size_t> pending;
    // How many file arguments follow the current one; $ can match only when it is zero.
    std::size_t remaining_inputs = 0;
    std::size_t next_index = 0;
    line_reader* reader = nullptr;
};

namespace {

// Reports the message and throws exit status 2, which main catches and returns.
[[noreturn]] void fatal(error_sink& errors, const std::string& message)
{
    errors.message(message);
    throw termination_by_exit(2);
}

}

sed_engine::sed_engine() : sed_engine(engine_options {}) { }

// Defaults for a missing error sink and file opener let the rest of the code use them without null
// checks.
sed_engine::sed_engine(engine_options options)
    : options_(options), input_(&std::cin), output_(&std::cout), run_(std::make_unique<run_state>())
{
    if (!options_.errors)
        options_.errors = &default_error_sink();
    if (!options_.files)
        options_.files = &default_file_opener();
}

sed_engine::~sed_engine() = default;

std::istream* sed_engine::input_stream() const { return input_; }
std::ostream* sed_engine::output_stream() const { return output_; }
void sed_engine::set_input_stream(std::istream* input) { input_ = input; }
void sed_engine::set_output_stream(std::ostream* output) { output_ = output; }

void sed_engine::finish()
{
    for (auto& ch : run_->channels)
        ch.flush();
    // The fresh run_state means the next main starts with no channels, ranges, hold space or line
    // count.
    run_ = std::make_unique<run_state>();
}

int sed_engine::main(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    // A null argv yields no arguments and so the usage error; a null entry becomes an empty
    // string.
    for (int i = 0; i < argc && argv; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    return main(arguments);
}

int sed_engine::main(const std::vector<std::string>& args)
{
    error_sink& errors = *options_.errors;
    int status = 0;
    try {
        // At least a program name and a script or flag are needed.
        if (args.size() < 2) {
            errors.message("usage: sed [-n] [-g] [-e cmds] [-f cmdfile] files");
            throw termination_by_exit(1);
        }
        compiler compile(errors, *options_.files);
        compile.set_file_commands(options_.file_commands);
        bool no_autoprint = false;
        bool compiled = false;
        std::size_t i = 1;
        // Flags are read while an argument starts with '-' and has more letters after it; a lone
        // "-" ends them and is taken as a script or file.
        for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
            const std::string& arg = args[i];
            char letter = arg[1];
            switch (letter) {
            case 'n':
            case 'g':
                // -n and -g take nothing after the letter, so "-ng" is an error.
                if (arg.size() > 2)
                    fatal(errors, "sed: error proccessing: " + arg);
                if (letter == 'n')
                    no_autoprint = true;
                else
                    compile.set_global(true);
                break;
            case 'e':
                // -e takes its commands either attached ("-ep") or from the next argument.
                if (arg.size() > 2) {
                    compile.compile(std::string_view(arg).substr(2));
                } else {
                    if (i + 1 >= args.size())
                        fatal(errors, "sed: no argument for -e");
                    compile.compile(args[++i]);
                }
                compiled = true;
                break;
            case 'f': {
                std::string name;
                if (arg.size() > 2) {
                    name = arg.substr(2);
                } else {
                    if (i + 1 >= args.size())
                        fatal(errors, "sed: no argument for -f");
                    name = args[++i];
                }
                auto file = options_.files->open_for_reading(name);
                if (!file)
                    fatal(errors, "sed: cannot open command-file " + name);
                std::string text((std::istreambuf_iterator<char>(*file)), std::istreambuf_iterator<char>());
                compile.compile(without_cr_before_lf(text));
                compiled = true;
                break;
            }
            // -s exists only when the options supply a script stream; otherwise it is an unknown
            // flag.
            case 's':
                if (!options_.script_stream) {
                    errors.message("sed: unknown flag s");
                    throw termination_by_exit(1);
                }
                if (arg.size() > 2)
                    fatal(errors, "sed: error proccessing: " + arg);
                {
                    std::string text((std::istreambuf_iterator<char>(*options_.script_stream)),
                        std::istreambuf_iterator<char>());
                    compile.compile(without_cr_before_lf(text));
                }
                compiled = true;
                break;
            default:
                errors.message(std::string("sed: unknown flag ") + letter);
                throw termination_by_exit(1);
            }
        }
        // With no -e, -f or -s, the first argument after the flags is the script and the rest are
        // files.
        if (!compiled) {
            if (i >= args.size()) {
                errors.message("usage: sed [-n] [-g] [-e cmds] [-f cmdfile] files");
                throw termination_by_exit(1);
            }
            compile.compile(args[i++]);
        }
        run_state& run = *run_;
        run.prog = compile.finish();
        run.no_autoprint = no_autoprint || run.prog.no_autoprint;
        // One range_state per command, at the same index as the command.
        run.ranges.assign(run.prog.commands.size(), range_state {});
        // Channel 0 is the output stream and channel w+1 is the program's w stream w; each
        // command's output field indexes this vector.
        run.channels.resize(run.prog.w_streams.size() + 1);
        run.channels[0].stream = output_;
        run.channels[0].name = "stdout";
        for (std::size_t w = 0; w < run.prog.w_streams.size(); ++w) {
            run.channels[w + 1].stream = run.prog.w_streams[w].get();
            run.channels[w + 1].name = run.prog.w_names[w];
        }

        if (i >= args.size()) {
            run.remaining_inputs = 0;
            execute(input_, "stdin");
        } else {
            // remaining_inputs lets $ match only in the last file, e.g. with files a and b it is 1
            // while reading a and 0 while reading b; a q stops the loop.
            for (; i < args.size() && !run.quit; ++i) {
                run.remaining_inputs = args.size() - i - 1;
                auto file = options_.files->open_for_reading(args[i]);
                // A file that cannot be opened makes execute report it and end the whole run with
                // status 2.
                execute(file.get(), args[i]);
            }
        }
        // A write that failed (a full disk, a closed stream) is an error, not a success.
        for (auto& ch : run.channels) {
            ch.flush();
            if (ch.stream && ch.stream->fail())
                fatal(errors, "sed: cannot write " + ch.name);
        }
    } catch (const termination_by_exit& end) {
        status = end.status();
    } catch (const std::bad_alloc&) {
        errors.message("sed: out of memory");
        status = 2;
    }
    // finish runs after success and after these errors; a failure in it turns success into 2 but
    // keeps an earlier nonzero status.
    try {
        finish();
    } catch (...) {
        if (status == 0)
            status = 2;
    }
    return status;
}

namespace {

// Printable ASCII only, 0x20 through 0x7E.
bool is_printable(unsigned char c)
{
    return c >= 0x20 && c < 0x7f;
}

// The visible form that "l" writes: C escapes, a doubled backslash, "\xhh " for other bytes.
std::string listed(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 1);
    // E.g. "a", tab, byte 1 becomes "a\t\x01 " and a newline: the tab takes its C escape and byte
    // 1 takes hex[0] and hex[1] with a trailing space.
    for (unsigned char c : text) {
        switch (c) {
        case 7: out += "\\a"; break;
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 11: out += "\\v"; break;
        case 12: out += "\\f"; break;
        case 13: out += "\\r"; break;
        case 27: out += "\\e"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (is_printable(c)) {
                out.push_back(static_cast<char>(c));
            } else {
                out += "\\x";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
                out.push_back(' ');
            }
        }
    }
    out.push_back('\n');
    return out;
}

// Drives one input stream through the program; it keeps no state of its own, working on run_state,
// the options and the reader it is given.
class executor {
public:
    executor(sed_engine::run_state& run, const engine_options& options, line_reader& reader)
        : run_(run), options_(options), errors_(*options.errors), reader_(reader)
    {
    }

    void run_input()
    {
        const auto& commands = run_.prog.commands;
        for (;;) {
            // A pending n or N from the previous input resumes at its command instead of starting
            // a new cycle.
            std::optional<std::size_t> resume = run_.pending;
            run_.pending.reset();
            if (run_.restart && !resume) {
                // A cycle that D restarts without reading counts as a branch, so D loops end.
                count_branch();
            } else {
                // At the end of input the cycle ends with no autoprint and no flush of appends.
                if (!resume && !read_line(false))
                    return;
                // Each newly read line resets the branch count.
                run_.branches = 0;
            }
            run_.jump = run_.deleted = run_.restart = false;
            std::size_t index = resume ? *resume : 0;
            if (resume) {
                // If that read fails again and more files remain, pending is set again and index
                // skips every command.
                resume_read(commands[index]);
                index = run_.pending ? commands.size() : index + 1;
            }
            while (index < commands.size() && !run_.deleted && !run_.quit) {
                // The default successor; jump_to overwrites it.
                run_.next_index = index + 1;
                if (selects(index))
                    perform(index);
                index = next_after();
            }
            // A pending n or N leaves the cycle open with no autoprint until the next input.
            if (run_.pending)
                return;
            // q has already autoprinted and flushed the appends itself.
            if (run_.quit)
                return;
            if (!run_.no_autoprint && !run_.deleted)
                write_space(out(), run_.pattern);
            flush_appends();
        }
    }

private:
    channel& out() { return run_.channels[0]; }

    // Each taken jump counts toward branch_limit, so a loop that never reads a new line ends with
    // an error.
    std::size_t next_after()
    {
        if (!run_.jump)
            return run_.next_index;
        run_.jump = false;
        count_branch();
        return run_.next_index;
    }

    void count_branch()
    {
        // With branch_limit L, the L-th branch since the last line read is fatal.
        if (++run_.branches >= options_.branch_limit)
            fatal(errors_, "sed: infinite branch loop at line " + std::to_string(run_.line_number));
    }

    void jump_to(std::size_t target)
    {
        run_.jump = true;
        run_.next_index = target;
    }

    bool read_line(bool append)
    {
        bool newline = false;
        bool too_long = false;
        std::size_t limit = options_.space_limit;
        if (append) {
            // Room for the line end that joins the lines.
            if (run_.pattern.size() >= limit)
                fatal(errors_, "sed: append too long after line " + std::to_string(run_.line_number));
            // Tested before the newline is added, so an N at the end of input leaves the pattern
            // space unchanged.
            if (reader_.exhausted())
                return false;
            run_.pattern.push_back('\n');
        }
        // In append mode the limit applies to the whole joined pattern space, not only the new
        // line.
        if (!reader_.read(run_.pattern, append, newline, limit, too_long)) {
            return false;
        }
        // The count goes up even for an over-long line, so the error names that line.
        ++run_.line_number;
        if (too_long)
            fatal(errors_, std::string(append ? "sed: append too long after line " : "sed: line too long at line ")
                    + std::to_string(run_.line_number));
        // The look-ahead in exhausted makes $ true as the last line is read, but only in the last
        // input.
        run_.last_line = run_.remaining_inputs == 0 && reader_.exhausted();
        run_.missing_newline = run_.last_line && !newline;
        return true;
    }

    // The line end of a last line that had none is owed rather than written.
    void write_space(channel& ch, std::string_view text)
    {
        ch.write(text);
        if (run_.missing_newline)
            ch.owed_newline = true;
        else
            ch.write("\n", 1);
    }

    // Writes up to and including the first newline; text with no newline is written as a whole,
    // like p.
    void write_first_line(channel& ch, std::string_view text)
    {
        std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            write_space(ch, text);
            return;
        }
        ch.write(text.substr(0, newline + 1));
    }

    // A relative address never matches on its own; a regex is searched over the whole pattern
    // space from offset 0.
    bool matches(const address& a)
    {
        switch (a.kind) {
        case address_kind::none: return false;
        case address_kind::last: return run_.last_line;
        case address_kind::line: return run_.line_number == a.line;
        case address_kind::relative: return false;
        case address_kind::regex:
            run_.match.begin(*a.re, run_.pattern);
            return run_.match.search(0, false);
        }
        return false;
    }

    bool selects(std::size_t index)
    {
        const command& cmd = run_.prog.commands[index];
        bool selected;
        if (cmd.first.kind == address_kind::none) {
            selected = true;
        } else if (cmd.second.kind == address_kind::none) {
            selected = matches(cmd.first);
        } else {
            range_state& range = run_.ranges[index];
            bool starting = false;
            // A range starts only while inactive and when its first address matches; the starting
            // line is selected.
            if (!range.active && matches(cmd.first)) {
                range.active = true;
                range.remaining = cmd.second.line;
                starting = true;
            }
            selected = range.active;
            if (range.active) {
                switch (cmd.second.kind) {
                case address_kind::line:
                    // A second line number already reached, as in 5,2, ends the range on its first
                    // line.
                    if (run_.line_number >= cmd.second.line)
                        range.active = false;
                    break;
                case address_kind::relative:
                    if (!starting && range.remaining > 0)
                        --range.remaining;
                    if (range.remaining == 0)
                        range.active = false;
                    break;
                case address_kind::regex:
                    // The second regex is tested on the starting line too, so a range can end on
                    // the line that began it.
                    if (matches(cmd.second))
                        range.active = false;
                    break;
                case address_kind::last:
                    if (run_.last_line)
                        range.active = false;
                    break;
                case address_kind::none:
                    break;
                }
            }
        }
        // negate flips the answer only after the range state is updated, so ! does not change how
        // the range is tracked.
        return selected != cmd.negate;
    }

    void queue_append(const command& cmd, const char* what)
    {
        // Too many queued a or r commands before a flush is fatal.
        if (run_.appends.size() >= limits::max_appends)
            fatal(errors_, std::string("sed: too many ") + what + " after line " + std::to_string(run_.line_number));
        run_.appends.push_back(&cmd);
    }

    void flush_appends()
    {
        // Appends are written in queue order to channel 0 only.
        for (const command* cmd : run_.appends) {
            if (cmd->code == command_code::append) {
                const std::string& text = std::get<text_argument>(cmd->arg).text;
                out().write(text);
                out().write("\n", 1);
                continue;
            }
            const std::string& name = std::get<file_argument>(cmd->arg).name;
            // Every channel is flushed before the file is opened, so text that w wrote to it
            // earlier in this run is there to read.
            for (auto& ch : run_.channels)
                ch.flush();
            auto file = options_.files->open_for_reading(name);
            // A file named by r that cannot be opened ends the run with status 2.
            if (!file)
                fatal(errors_, "sed: cannot open " + name);
            std::vector<char> block(block_size);
            for (;;) {
                std::streamsize got = file->rdbuf()->sgetn(block.data(), static_cast<std::streamsize>(block.size()));
                if (got <= 0)
                    break;
                out().write(block.data(), static_cast<std::size_t>(got));
            }
        }
        run_.appends.clear();
    }

    // Fatal when G or H would make a space larger than space_limit.
    void grow_check(std::size_t size)
    {
        if (size > options_.space_limit)
            fatal(errors_, "sed: append too long after line " + std::to_string(run_.line_number));
    }

    // The reading half of n and N; also what a pending n or N does in the next input.
    void resume_read(const command& cmd)
    {
        bool append = cmd.code == command_code::next_append;
        if (read_line(append)) {
            // A line read resets the branch count, as a new cycle does.
            run_.branches = 0;
            return;
        }
        // No line to read: the cycle ends without autoprint.
        run_.deleted = true;
        if (run_.remaining_inputs > 0)
            run_.pending = static_cast<std::size_t>(&cmd - run_.prog.commands.data());
    }

    void substitute(const command& cmd)
    {
        const auto& arg = std::get<substitution_argument>(cmd.arg);
        std::string& text = run_.pattern;
        matcher& m = run_.match;
        m.begin(*arg.re, text);
        // A failed s clears the flag even if an earlier s in this cycle set it.
        if (!m.search(0, false)) {
            run_.substituted = false;
            return;
        }
        std::string& result = run_.result;
        result.clear();
        // The scratch space is grown to about 9/8 of the pattern space when it is smaller.
        if (result.capacity() < text.size())
            result.reserve(text.size() + text.size() / 8);
        std::size_t copied = 0;
        bool replaced = false;
        // Copies the unmatched text since the last match, then each replacement part: literal
        // text, the whole match for group 0, or a captured group.
        auto replace = [&]() {
            result.append(text, copied, m.match_start() - copied);
            for (const replacement_part& part : *arg.with) {
                if (!part.reference)
                    result += part.text;
                else if (part.group == 0)
                    result.append(text, m.match_start(), m.match_end() - m.match_start());
                else
                    result += m.group(part.group);
            }
            copied = m.match_end();
            replaced = true;
            // Checked after each replacement, so a result that keeps growing stops as soon as it
            // passes the limit.
            if (result.size() > options_.space_limit)
                fatal(errors_, "sed: line too long at line " + std::to_string(run_.line_number));
        };
        // Counts matches: 0 or 1 replaces the first; s/x/y/2 skips the first match and replaces
        // the second, then stops; with g and 3, the third and all later ones are replaced.
        const std::uint32_t n = cmd.match_count;
        if (n <= 1)
            replace();
        if (n > 1 || cmd.global) {
            std::uint32_t number = 1;
            std::size_t previous_end = m.match_end();
            std::size_t from = previous_end;
            while (from < text.size()) {
                if (!m.search(from, true))
                    break;
                if (m.match_start() == m.match_end() && m.match_start() == previous_end) {
                    // An empty match where the last one ended is not taken: step over one byte.
                    from = m.match_start() + 1;
                    continue;
                }
                // The count stops at the largest 32-bit value rather than wrapping.
                if (number < 0xFFFFFFFFu)
                    ++number;
                if (cmd.global ? number >= n : number == n)
                    replace();
                previous_end = from = m.match_end();
                if (!cmd.global && number == n)
                    break;
            }
        }
        if (!replaced) {
            run_.substituted = false;
            return;
        }
        // The text after the last replaced match.
        result.append(text, copied, std::string::npos);
        if (result.size() > options_.space_limit)
            fatal(errors_, "sed: line too long at line " + std::to_string(run_.line_number));
        // The swap keeps the old pattern buffer as the next scratch space.
        text.swap(result);
        run_.substituted = true;
        // A w flag writes to its channel, then a p flag prints all of the space or just its first
        // line.
        if (cmd.output >= 0)
            write_space(run_.channels[static_cast<std::size_t>(cmd.output)], text);
        if (cmd.print == print_mode::all)
            write_space(out(), text);
        else if (cmd.print == print_mode::first_line)
            write_first_line(out(), text);
    }

    void perform(std::size_t index)
    {
        const command& cmd = run_.prog.commands[index];
        switch (cmd.code) {
        case command_code::label:
            break;
        case command_code::line_number: {
            // Written at once, not queued like a and r.
            std::string number = std::to_string(run_.line_number) + "\n";
            out().write(number);
            break;
        }
        case command_code::append:
            queue_append(cmd, "appends");
            break;
        case command_code::read_file:
            queue_append(cmd, "reads");
            break;
        case command_code::branch:
            jump_to(std::get<branch_argument>(cmd.arg).target);
            break;
        case command_code::change: {
            run_.deleted = true;
            // selects has already updated the range, so it is inactive on the range's last line,
            // and only there (or on the last input line) is the text written.
            bool in_range = cmd.second.kind != address_kind::none && run_.ranges[index].active;
            if (!in_range || run_.last_line) {
                out().write(std::get<text_argument>(cmd.arg).text);
                out().write("\n", 1);
            }
            break;
        }
        case command_code::del:
            run_.deleted = true;
            break;
        case command_code::delete_first: {
            run_.deleted = true;
            // With no newline, D acts like d; otherwise it drops the first line and the next cycle
            // runs on the rest without reading.
            std::size_t newline = run_.pattern.find('\n');
            if (newline != std::string::npos) {
                run_.pattern.erase(0, newline + 1);
                run_.restart = true;
            }
            break;
        }
        case command_code::get:
            run_.pattern = run_.hold;
            break;
        case command_code::get_append:
            // The newline is added only when the pattern space is not empty.
            grow_check(run_.pattern.size() + (run_.pattern.empty() ? 0 : 1) + run_.hold.size());
            if (!run_.pattern.empty())
                run_.pattern.push_back('\n');
            run_.pattern += run_.hold;
            break;
        case command_code::hold:
            run_.hold = run_.pattern;
            break;
        case command_code::hold_append:
            grow_check(run_.hold.size() + (run_.hold.empty() ? 0 : 1) + run_.pattern.size());
            if (!run_.hold.empty())
                run_.hold.push_back('\n');
            run_.hold += run_.pattern;
            break;
        case command_code::insert:
            out().write(std::get<text_argument>(cmd.arg).text);
            out().write("\n", 1);
            break;
        case command_code::list: {
            // l writes to its w channel when it has one, else to channel 0.
            std::size_t target = cmd.output >= 0 ? static_cast<std::size_t>(cmd.output) : 0;
            run_.channels[target].write(listed(run_.pattern));
            break;
        }
        case command_code::next:
            // n autoprints and flushes the appends before its read replaces the pattern space.
            if (!run_.no_autoprint)
                write_space(out(), run_.pattern);
            flush_appends();
            resume_read(cmd);
            break;
        case command_code::next_append:
            // N flushes queued appends before reading but does not autoprint.
            flush_appends();
            resume_read(cmd);
            break;
        case command_code::print:
            write_space(out(), run_.pattern);
            break;
        case command_code::print_first:
            write_first_line(out(), run_.pattern);
            break;
        case command_code::quit:
            // q autoprints and flushes the appends before it stops; run_input then returns and
            // main reads no more files.
            if (!run_.no_autoprint)
                write_space(out(), run_.pattern);
            flush_appends();
            run_.quit = true;
            break;
        case command_code::substitute:
            substitute(cmd);
            break;
        case command_code::test:
            if (run_.substituted)
                jump_to(std::get<branch_argument>(cmd.arg).target);
            // The flag is cleared whether or not the branch is taken.
            run_.substituted = false;
            break;
        case command_code::test_not:
            if (!run_.substituted)
                jump_to(std::get<branch_argument>(cmd.arg).target);
            run_.substituted = false;
            break;
        case command_code::write:
            write_space(run_.channels[static_cast<std::size_t>(cmd.output)], run_.pattern);
            break;
        case command_code::write_first:
            write_first_line(run_.channels[static_cast<std::size_t>(cmd.output)], run_.pattern);
            break;
        case command_code::exchange:
            run_.pattern.swap(run_.hold);
            break;
        case command_code::translate: {
            const auto& table = std::get<translation_argument>(cmd.arg).table;
            // The table is indexed by each byte's unsigned value.
            for (char& c : run_.pattern)
                c = static_cast<char>(table[static_cast<unsigned char>(c)]);
            break;
        }
        case command_code::block: {
            std::size_t end = std::get<branch_argument>(cmd.arg).target;
            // Ranges inside the skipped commands are ended, so they start over when next reached;
            // the jump counts as a branch.
            for (std::size_t inner = index + 1; inner < end; ++inner)
                run_.ranges[inner].active = false;
            jump_to(end);
            break;
        }
        }
    }

    sed_engine::run_state& run_;
    const engine_options& options_;
    error_sink& errors_;
    line_reader& reader_;
};

}

void sed_engine::execute(std::istream* input, const std::string& name)
{
    // A null or failed stream ends the whole run with status 2.
    if (!input || input->fail()) {
        options_.errors->message("sed: cannot open " + name);
        throw termination_by_exit(2);
    }
    if (run_->channels.empty()) {
        // Called before main compiled anything: an empty script over the bound output.
        run_->channels.resize(1);
        run_->channels[0].stream = output_;
        run_->channels[0].name = "stdout";
    }
    // The reader lasts only for this input; a pending n or N reads from the next input's reader.
    line_reader reader(input);
    executor run(*run_, options_, reader);
    run.run_input();
}

}
