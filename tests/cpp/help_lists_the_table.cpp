// Compiled into every adapter's test (KERNELS_PLUGIN names the plug-in,
// KERNELS_HELP_FILE its toolbox/<name>.m): the argument list of the help
// text, read from its call line and its argument descriptions, must name
// the adapter's argument table, in the same order. An argument is named by
// its placeholder in the call (RESPONSEMAPS for responseMaps, letters case
// aside) or, where the placeholder is short, by the name that its
// description starts with ("L   positionShiftLimit, L >= 0"; "X, Y  extentX,
// extentY: ..."). Its list of errors must name every reason the table's
// arguments can raise, and only reasons the intake raises.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/intake.h"

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) parts.push_back(trim(part));
    return parts;
}

bool isPlaceholder(const std::string& word) {
    if (word.empty() || !std::isupper(static_cast<unsigned char>(word[0]))) return false;
    for (char c : word) {
        if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

struct Description {
    std::vector<std::string> placeholders;  // the group, "X, Y"
    std::string text;                       // what follows on the line
};

struct HelpArguments {
    std::vector<std::string> call;            // placeholders of the call line, in order
    std::map<std::string, Description> said;  // placeholder -> its description
};

HelpArguments readHelp(const std::string& path, const std::string& plugin) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] != '%') break;  // the help is the leading comment
        lines.push_back(line.substr(1));
    }
    HelpArguments help;
    // The call: NAME(A, B, ...) over one or more lines.
    std::string upper = plugin;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string call;
    for (size_t k = 0; k < lines.size() && call.empty(); ++k) {
        const size_t at = lines[k].find(upper + "(");
        if (at == std::string::npos) continue;
        std::string text = lines[k].substr(at + upper.size() + 1);
        for (size_t j = k + 1; text.find(')') == std::string::npos && j < lines.size(); ++j) text += " " + lines[j];
        call = text.substr(0, text.find(')'));
    }
    for (const std::string& p : split(call, ',')) help.call.push_back(p);
    // Descriptions: "     P[, Q]  text", up to the example.
    for (const std::string& line : lines) {
        if (line.find("Example") != std::string::npos) break;
        if (line.compare(0, 5, "     ") != 0 || line.size() < 6 || line[5] == ' ') continue;
        const size_t gap = line.find("  ", 5);
        const std::string head = line.substr(5, gap == std::string::npos ? std::string::npos : gap - 5);
        Description d;
        d.placeholders = split(head, ',');
        bool all = true;
        for (const std::string& p : d.placeholders) all = all && isPlaceholder(p);
        if (!all) continue;
        d.text = gap == std::string::npos ? "" : trim(line.substr(gap));
        for (const std::string& p : d.placeholders) {
            if (help.said.count(p) == 0) help.said[p] = d;
        }
    }
    return help;
}

// The names a description starts with, one per placeholder of its group:
// "extentX, extentY: ..." gives extentX and extentY.
std::vector<std::string> leadingNames(const Description& d) {
    std::vector<std::string> names;
    std::string rest = d.text;
    for (size_t k = 0; k < d.placeholders.size(); ++k) {
        size_t end = 0;
        while (end < rest.size() && std::isalnum(static_cast<unsigned char>(rest[end]))) ++end;
        names.push_back(rest.substr(0, end));
        rest = rest.substr(end);
        if (rest.compare(0, 2, ", ") == 0) rest = rest.substr(2);
    }
    return names;
}

TEST(HelpListsTheTable, NamesAndOrderOfTheArguments) {
    const ArgumentTable& table = pluginArguments();
    ASSERT_STREQ(table.function, KERNELS_PLUGIN);
    const HelpArguments help = readHelp(KERNELS_HELP_FILE, KERNELS_PLUGIN);
    ASSERT_EQ(help.call.size(), static_cast<size_t>(table.count)) << "arguments in the help's call line";
    for (int k = 0; k < table.count; ++k) {
        const std::string& placeholder = help.call[k];
        const std::string name = table[k].name;
        SCOPED_TRACE("argument " + std::to_string(k + 1) + " (" + name + "), " + placeholder + " in the help");
        auto said = help.said.find(placeholder);
        ASSERT_NE(said, help.said.end()) << "the help does not describe " << placeholder;
        if (lower(placeholder) == lower(name)) continue;
        const Description& d = said->second;
        const std::vector<std::string> names = leadingNames(d);
        size_t position = 0;
        while (position < d.placeholders.size() && d.placeholders[position] != placeholder) ++position;
        EXPECT_EQ(names.at(position), name) << "the description of " << placeholder << ": " << d.text;
    }
}

// The reasons of the help's error list: "Errors (identifier name:<reason>)"
// and then one reason a line ("     reason  what raises it"), up to the
// next empty comment line.
std::set<std::string> helpErrorReasons(const std::string& path) {
    std::ifstream file(path);
    std::set<std::string> reasons;
    bool inList = false;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] != '%') break;
        line = line.substr(1);
        if (line.find("Errors (identifier") != std::string::npos) {
            inList = true;
            continue;
        }
        if (!inList) continue;
        if (trim(line).empty()) break;
        if (line.compare(0, 5, "     ") == 0 && line.size() > 5 && line[5] != ' ') {
            const size_t end = line.find(' ', 5);
            reasons.insert(line.substr(5, end == std::string::npos ? std::string::npos : end - 5));
        }
    }
    return reasons;
}

TEST(HelpListsTheTable, ErrorsTheArgumentsCanRaise) {
    const ArgumentTable& table = pluginArguments();
    const std::set<std::string> listed = helpErrorReasons(KERNELS_HELP_FILE);
    // Every call can have too few inputs or ask for an output.
    std::set<std::string> raised = {"notEnoughInputs", "tooManyOutputs"};
    for (int k = 0; k < table.count; ++k) {
        const ArgumentInfo& a = table[k];
        if (isScalarForm(a.form)) {
            raised.insert("notScalar");
            if (a.form != Form::RealScalar) raised.insert("outOfRange");
            continue;
        }
        raised.insert({"wrongClass", "tooSmall"});
        if (a.form == Form::IntegerVector) raised.insert("outOfRange");
        if (a.form == Form::Cells) raised.insert("missingCell");
        if (a.access == Access::Written) raised.insert({"sharedData", "notWritable"});
    }
    for (const std::string& reason : raised) {
        EXPECT_EQ(listed.count(reason), 1u) << "the help's errors do not list " << reason;
    }
    const std::set<std::string> known = {"notEnoughInputs", "tooManyOutputs", "notScalar", "outOfRange",
                                         "wrongClass",      "tooSmall",       "missingCell", "sharedData",
                                         "notWritable",     "tooLarge",       "outOfMemory", "badThreads",
                                         "badSimd"};
    for (const std::string& reason : listed) {
        EXPECT_EQ(known.count(reason), 1u) << "the help lists " << reason << ", which the intake never raises";
    }
}

}  // namespace
