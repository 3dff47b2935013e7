/*
 * Turns a command's syntax table into both a parser for its call and the text of its usage.
 * Registrars fill the shared command table during start-up, and main later looks a command up
 * there and passes its syntax to parse_args. The parser walks the words once, sorting them into
 * option pairs and positional words, and checks the argument count at the end. Problems leave as
 * UsageError, so a ParsedArgs that is returned has passed the checks.
 */
#include "app/cli/command_registry.h"

#include <algorithm>

namespace ovn::cli {
namespace {

// Matches the whole word, so shortened option names are not accepted. The pointer refers into
// syntax.options and must not outlive the syntax.
const Option* find_option(const CommandSyntax& syntax, std::string_view word) {
    for (const Option& o : syntax.options)
        if (o.name == word || (!o.alias.empty() && o.alias == word))
            return &o;
    return nullptr;
}

bool takes_the_rest(const Argument& a) {
    return a.name.ends_with("...");
}

// "2 or 3", "replace, keep or skip".
std::string choice_list(const std::vector<std::string>& choices) {
    std::string out;
    // The separator is chosen before each choice: for three choices k = 1 gets ", " and k = 2, the
    // last, gets " or ".
    for (std::size_t k = 0; k < choices.size(); ++k)
        out += (k == 0 ? "" : k + 1 == choices.size() ? " or " : ", ") + choices[k];
    return out;
}

// A short alias goes before the name, as in "-o, --output OUT.pdf"; an alias that itself starts
// with "--" goes after it.
std::string option_label(const Option& o) {
    std::string label = o.alias.empty()            ? o.name
                        : o.alias.starts_with("--") ? o.name + ", " + o.alias
                                                    : o.alias + ", " + o.name;
    if (!o.value.empty())
        label += " " + o.value;
    return label;
}

}  // namespace

// The table is a local static so that it is built on the first call, whichever unit's registrar
// runs first. A global object could still be unbuilt at that point. The map also keeps the names
// sorted for the command list.
std::map<std::string, Command>& command_table() {
    static std::map<std::string, Command> table;
    return table;
}

// Expects the full option name; an alias finds nothing, because parse_args stores o->name.
bool ParsedArgs::has(std::string_view option) const {
    return std::any_of(given_.begin(), given_.end(),
                       [&](const auto& g) { return g.first == option; });
}

std::optional<std::string> ParsedArgs::value(std::string_view option) const {
    // Searching from the back lets a repeated option override its earlier value. A flag that was
    // given yields an empty string, not nullopt.
    for (auto it = given_.rbegin(); it != given_.rend(); ++it)
        if (it->first == option)
            return it->second;
    return std::nullopt;
}

std::vector<std::string> ParsedArgs::values(std::string_view option) const {
    std::vector<std::string> out;
    for (const auto& [name, value] : given_)
        if (name == option)
            out.push_back(value);
    return out;
}

ParsedArgs parse_args(const CommandSyntax& syntax, const std::vector<std::string>& args) {
    ParsedArgs parsed;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A lone "-" and an empty word are positional, as is everything after "--".
        if (options_end || word.size() < 2 || word[0] != '-') {
            parsed.positional_.push_back(word);
            continue;
        }
        if (word == "--") {
            options_end = true;
            continue;
        }
        // Only a word starting with "--" is split at "=", and at the first one: "--pages=1,3"
        // gives the name "--pages" and the value "1,3". "-o=x" is looked up whole.
        const std::size_t eq = word.starts_with("--") ? word.find('=') : std::string::npos;
        const std::string name = word.substr(0, eq);
        const Option* o = find_option(syntax, name);
        if (o == nullptr)
            throw UsageError("unknown option " + name);
        if (o->value.empty()) {
            if (eq != std::string::npos)
                throw UsageError(o->name + " takes no value");
            parsed.given_.emplace_back(o->name, std::string());
            continue;
        }
        if (eq == std::string::npos && i + 1 >= args.size())
            throw UsageError(o->name + " needs a value");
        // The increment consumes the next word, so the loop does not read it again. That word is
        // taken as it stands, even if it starts with a dash.
        std::string value = eq != std::string::npos ? word.substr(eq + 1) : args[++i];
        if (!o->choices.empty() &&
            std::find(o->choices.begin(), o->choices.end(), value) == o->choices.end())
            throw UsageError(o->name + " takes " + choice_list(o->choices));
        parsed.given_.emplace_back(o->name, std::move(value));
    }
    // A bare call to a command that needs an argument gets an empty problem, which main shows as
    // the usage alone. This must precede the loop below, which would name the first missing
    // argument instead.
    if (args.empty() && !syntax.arguments.empty() && syntax.arguments.front().required)
        throw UsageError();
    const std::size_t given = parsed.positional_.size();
    for (std::size_t k = given; k < syntax.arguments.size(); ++k)
        if (syntax.arguments[k].required)
            throw UsageError(syntax.arguments[k].name + " is missing");
    const bool open_ended = !syntax.arguments.empty() && takes_the_rest(syntax.arguments.back());
    // With two arguments declared and three words given, index 2 is the first surplus word, and
    // that is the one named.
    if (!open_ended && given > syntax.arguments.size())
        throw UsageError("unexpected argument " + parsed.positional_[syntax.arguments.size()]);
    return parsed;
}

std::string usage_text(const CommandSyntax& syntax) {
    std::string out = "usage: orvane-cli " + syntax.name;
    if (!syntax.synopsis.empty())
        out += " " + syntax.synopsis;
    out += "\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Argument& a : syntax.subcommands)
        rows.emplace_back(a.name, a.help);
    for (const Argument& a : syntax.arguments)
        if (!a.help.empty())
            rows.emplace_back(a.name, a.help);
    for (const Option& o : syntax.options)
        if (!o.help.empty())
            rows.emplace_back(option_label(o), o.help);
    // A label longer than the column has its help on the next line.
    constexpr std::size_t MAX_LABEL = 24;
    // Labels over the limit do not widen the column. For the sign command the longest label, "-o,
    // --output OUT.pdf", has 20 characters, so help starts at column 24: two leading spaces, 20
    // for the label and a gap of two. "--initial" is padded with 13 spaces.
    std::size_t width = 0;
    for (const auto& row : rows)
        if (row.first.size() <= MAX_LABEL)
            width = std::max(width, row.first.size());
    const std::string indent(width + 4, ' ');
    for (const auto& [label, help] : rows) {
        // Help of several lines continues under its first line.
        std::string text = help;
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            text.insert(at + 1, indent);
        out += "  " + label;
        // The comparison also guards the unsigned subtraction, which would wrap for a label longer
        // than the column.
        out += label.size() <= width ? std::string(width - label.size() + 2, ' ') : "\n" + indent;
        out += text + "\n";
    }
    out += syntax.notes;
    return out;
}

}  // namespace ovn::cli
