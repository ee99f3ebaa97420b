/*
 * Turns the text of an operator script into a list of steps, checked in full before the caller
 * gets the first one. Each line is cut into words, the first word picks a form that fixes the
 * number of values, and the switch on the step's kind decides how they are read. The helpers throw
 * on a bad value with the line number, so a script is taken whole or not at all. loadScript adds
 * reading the file and, after parsing, places relative drop paths in the script's folder.
 */
#include "platform/operator/OperatorScript.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace oper {

namespace {

[[noreturn]] void fail(int line, const std::string& what)
{
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

struct Word {
    std::string text;
    // Kept beside the text because quoting decides the meaning: 8100 is a control id, "8100" a
    // caption.
    bool quoted = false;
};

// Words of a line: blanks separate them, "..." is one word (no escapes), '#'
// outside quotes ends the line.
std::vector<Word> words(int line, const std::string& raw)
{
    std::vector<Word> out;
    std::size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            const std::size_t end = raw.find('"', i + 1);
            if (end == std::string::npos) fail(line, "unterminated quote");
            out.push_back({raw.substr(i + 1, end - i - 1), true});
            i = end + 1;
        } else {
            std::size_t end = i;
            // A quote or '#' ends a bare word even without a blank: 250#note gives 250.
            while (end < raw.size() && raw[end] != ' ' && raw[end] != '\t' && raw[end] != '\r' &&
                   raw[end] != '"' && raw[end] != '#')
                ++end;
            out.push_back({raw.substr(i, end - i), false});
            i = end;
        }
    }
    return out;
}

// A whole decimal number below 2^31.
bool whole(const std::string& s, unsigned int& value)
{
    // Nine digits give at most 999999999, so the sum below cannot overflow.
    if (s.empty() || s.size() > 9) return false;
    unsigned int v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned int>(c - '0');
    }
    value = v;
    return true;
}

unsigned int milliseconds(int line, const Word& w)
{
    unsigned int ms = 0;
    if (w.quoted || !whole(w.text, ms)) fail(line, "not a time in ms: \"" + w.text + "\"");
    return ms;
}

// Sets one of the two names; a caption leaves controlId at -1, the mark of a control named by
// caption.
void control(int line, const Word& w, Step& step)
{
    if (w.quoted) {
        if (w.text.empty()) fail(line, "empty caption");
        step.controlCaption = w.text;
        return;
    }
    unsigned int id = 0;
    if (!whole(w.text, id) || id > 0xFFFF) fail(line, "not a control id: \"" + w.text + "\"");
    step.controlId = static_cast<int>(id);
}

// An empty text passes here, so that "type" can enter nothing; a step that needs text checks for
// it itself.
void quotedText(int line, const Word& w, const char* what, Step& step)
{
    if (!w.quoted) fail(line, std::string(what) + " in quotes expected");
    step.text = w.text;
}

}  // namespace

std::vector<Step> parseScript(const std::string& text)
{
    std::vector<Step> steps;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        const std::vector<Word> w = words(line, raw);
        // Blank and comment lines give no step but have been counted, so the numbers match the
        // file.
        if (w.empty()) continue;
        if (w[0].quoted) fail(line, "a step expected");
        const std::string& key = w[0].text;
        struct Form {
            const char* name;
            StepKind kind;
            std::size_t count;
        };
        // The count leaves out the step's own word, hence the + 1 in the comparison below.
        static const Form forms[] = {
            {"wait-window", StepKind::WaitWindow, 1}, {"check", StepKind::Check, 1},
            {"uncheck", StepKind::Uncheck, 1},        {"type", StepKind::Type, 2},
            {"click", StepKind::Click, 1},            {"press", StepKind::Press, 2},
            {"drop", StepKind::Drop, 1},              {"wait", StepKind::Wait, 1},
            {"follow-server", StepKind::FollowServer, 0},
        };
        const Form* form = nullptr;
        for (const Form& f : forms)
            if (key == f.name) form = &f;
        if (!form) fail(line, "unknown step \"" + key + "\"");
        if (w.size() != form->count + 1)
            fail(line, "\"" + key + "\" takes " + std::to_string(form->count) +
                           (form->count == 1 ? " value" : " values"));
        Step s;
        s.kind = form->kind;
        s.line = line;
        switch (s.kind) {
        case StepKind::WaitWindow:
            quotedText(line, w[1], "a title", s);
            break;
        case StepKind::Drop:
            quotedText(line, w[1], "a path", s);
            if (s.text.empty()) fail(line, "empty path");
            break;
        case StepKind::Wait:
            s.ms = milliseconds(line, w[1]);
            break;
        case StepKind::Type:
            control(line, w[1], s);
            // Still -1 after control() means that a caption was given.
            if (s.controlId < 0) fail(line, "\"type\" takes the id of an edit control");
            quotedText(line, w[2], "a text", s);
            break;
        case StepKind::Press:
            control(line, w[1], s);
            s.ms = milliseconds(line, w[2]);
            break;
        case StepKind::FollowServer:
            break;
        default:
            control(line, w[1], s);
            break;
        }
        steps.push_back(s);
    }
    return steps;
}

std::vector<Step> loadScript(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read operator script \"" + path + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<Step> steps = parseScript(text.str());
    const std::size_t slash = path.rfind('/');
    // Keeps the slash: "a/b.txt" gives "a/". A path without a slash gives an empty folder and
    // leaves the drop paths unchanged.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // text[0] exists because parseScript refuses an empty path.
    for (Step& s : steps)
        if (s.kind == StepKind::Drop && s.text[0] != '/') s.text = folder + s.text;
    return steps;
}

}  // namespace oper
