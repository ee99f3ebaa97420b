/*
 * Turns interface definition text into a tlb::Library and prints such a library back as text.
 * parse drives a Parser, which pulls tokens from a Lexer one at a time and, for an import, runs a
 * nested Parser whose interfaces and enums are merged into its own result. Definitions are
 * collected first; finish then runs at the end of the text, gives members their automatic ids,
 * checks bases and ids, and adds the standard interfaces that classes name. Syntax and consistency
 * errors leave as a ParseError with file and line, without a partial result.
 */
#include "platform/com/IdlLite.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace com::idl {

ParseError::ParseError(const std::string& f, int l, const std::string& what)
    : std::runtime_error(f + ":" + std::to_string(l) + ": " + what), file(f), line(l)
{
}

namespace {

// Used for the literals in the table below. parseGuid's answer is dropped, so text in another form
// would leave the all-zero GUID.
GUID guidOf(const char* text)
{
    GUID id;
    parseGuid(text, id);
    return id;
}

// Built on first use and not changed afterwards, so the pointers that standardInterface hands out
// into it stay valid. Each base named here is itself in the table, which lets a chain be followed
// to the root: IProvideClassInfo2, IProvideClassInfo, IUnknown. The entries list no members, so
// they claim no dispatch ids in finish.
const std::vector<tlb::Interface>& standardInterfaces()
{
    static const std::vector<tlb::Interface> all = [] {
        auto make = [](const char* name, const char* iid, const char* base) {
            tlb::Interface i;
            i.name = name;
            i.iid = guidOf(iid);
            i.base = base;
            return i;
        };
        return std::vector<tlb::Interface>{
            make("IUnknown", "{00000000-0000-0000-C000-000000000046}", ""),
            make("IDispatch", "{00020400-0000-0000-C000-000000000046}", "IUnknown"),
            make("IProvideClassInfo", "{B196B283-BAB4-101A-B69C-00AA00341D07}", "IUnknown"),
            make("IProvideClassInfo2", "{A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851}", "IProvideClassInfo"),
            make("IConnectionPointContainer", "{B196B284-BAB4-101A-B69C-00AA00341D07}", "IUnknown"),
            make("IEnumConnectionPoints", "{B196B285-BAB4-101A-B69C-00AA00341D07}", "IUnknown"),
            make("IConnectionPoint", "{B196B286-BAB4-101A-B69C-00AA00341D07}", "IUnknown"),
            make("IEnumConnections", "{B196B287-BAB4-101A-B69C-00AA00341D07}", "IUnknown"),
            make("ISupportErrorInfo", "{DF0B3D60-548F-101B-8E65-08002B2BD119}", "IUnknown"),
            make("IObjectSafety", "{CB5BDC81-93C1-11CF-8F20-00805F2CD064}", "IUnknown"),
        };
    }();
    return all;
}

// Keywords have no kind of their own: `interface` or `library` arrives as Ident and the parser
// compares the text. A Punct is a single character.
enum class Tok { End, Ident, Number, String, Punct };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    int line = 1;
};

// Cuts the text into tokens on demand. _p stands right after the last token returned, and
// rawUntilClose relies on that to take over between two tokens. Past the end of the text, next
// keeps answering End.
class Lexer {
public:
    Lexer(const std::string& text, const std::string& file) : _s(text), _file(file) {}

    Token next()
    {
        skipSpace();
        Token t;
        t.line = _line;
        if (_p >= _s.size()) return t;
        const char c = _s[_p];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const size_t b = _p;
            while (_p < _s.size() && (std::isalnum(static_cast<unsigned char>(_s[_p])) || _s[_p] == '_')) ++_p;
            t.kind = Tok::Ident;
            t.text = _s.substr(b, _p - b);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            // A digit or minus sign starts a number that takes in letters and dots too, so
            // 0x60020000 and -1 are one token each. Whether it really is a number is left to
            // numberText, which refuses 12ab or a lone minus.
            const size_t b = _p++;
            while (_p < _s.size() && (std::isalnum(static_cast<unsigned char>(_s[_p])) || _s[_p] == '.')) ++_p;
            t.kind = Tok::Number;
            t.text = _s.substr(b, _p - b);
        } else if (c == '"') {
            ++_p;
            t.kind = Tok::String;
            while (true) {
                // A bare line break or the end of the text inside a string is an error, reported
                // at the line where the string began.
                if (_p >= _s.size() || _s[_p] == '\n') throw ParseError(_file, t.line, "unterminated string");
                const char d = _s[_p++];
                if (d == '"') break;
                if (d == '\\' && _p < _s.size()) {
                    // C's escapes of a line break and a carriage return; any
                    // other character stands for itself.
                    const char e = _s[_p++];
                    t.text += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
                    continue;
                }
                t.text += d;
            }
        } else {
            ++_p;
            t.kind = Tok::Punct;
            t.text = std::string(1, c);
        }
        return t;
    }

    // The raw text up to the next ')' (uuids and versions).
    std::string rawUntilClose()
    {
        // Read as characters because tokens would split a uuid: B196B283-BAB4-101A would come as
        // an identifier and two numbers. The closing parenthesis is left in place for the
        // following call of next.
        const size_t b = _p;
        while (_p < _s.size() && _s[_p] != ')' && _s[_p] != '\n') ++_p;
        if (_p >= _s.size() || _s[_p] != ')') throw ParseError(_file, _line, "expected ')'");
        std::string raw = _s.substr(b, _p - b);
        while (!raw.empty() && std::isspace(static_cast<unsigned char>(raw.back()))) raw.pop_back();
        while (!raw.empty() && std::isspace(static_cast<unsigned char>(raw.front()))) raw.erase(0, 1);
        return raw;
    }

private:
    void skipSpace()
    {
        while (_p < _s.size()) {
            const char c = _s[_p];
            if (c == '\n') {
                ++_line;
                ++_p;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++_p;
            } else if (c == '/' && _p + 1 < _s.size() && _s[_p + 1] == '/') {
                while (_p < _s.size() && _s[_p] != '\n') ++_p;
            } else if (c == '/' && _p + 1 < _s.size() && _s[_p + 1] == '*') {
                // Kept for the error message, since _line moves on while the end of the comment is
                // sought.
                const int start = _line;
                // Steps over both opening characters first, so that the star in slash, star, slash
                // cannot also count as the start of the closing pair.
                _p += 2;
                while (_p + 1 < _s.size() && !(_s[_p] == '*' && _s[_p + 1] == '/')) {
                    if (_s[_p] == '\n') ++_line;
                    ++_p;
                }
                if (_p + 1 >= _s.size()) throw ParseError(_file, start, "unterminated comment");
                _p += 2;
            } else {
                return;
            }
        }
    }

    // References only: the text and the file name have to outlive the lexer.
    const std::string& _s;
    const std::string& _file;
    size_t _p = 0;
    int _line = 1;
};

struct Attr {
    std::string name;
    std::string arg;  // raw text or string
    bool hasArg = false;
    int line = 0;
};

// Members as parsed, before the automatic ids are given.
struct PendingMember {
    // Whether the source wrote an id. The value alone cannot tell, because id(0) may be written
    // too.
    bool explicitId = false;
    int line = 0;
};

// Recursive descent with one token of lookahead. _t is the token not yet consumed; a parse method
// starts on the first token of its construct and leaves _t just past the last one. An object
// serves for one text, since run moves the result out.
class Parser {
public:
    // `reading`: the files being read, this one last (an import of one of
    // them would never end).
    Parser(const std::string& text, const std::string& file, const ImportLoader& loader,
           std::vector<std::string>& reading)
        : _lex(text, file), _file(file), _loader(loader), _reading(reading)
    {
        // The parse methods expect their first token in _t already. The constructor can therefore
        // throw a ParseError itself, for example when the text opens with an unterminated comment.
        advance();
    }

    ParsedFile run()
    {
        while (_t.kind != Tok::End) {
            if (isIdent("import")) {
                parseImport();
                continue;
            }
            // Attributes stand before the keyword they belong to, so they are read first and
            // handed on. A definition outside the library block lands in the same tlb::Library as
            // one inside it, which lets a file without a library be imported for its interfaces.
            std::vector<Attr> attrs = parseAttributes();
            if (isIdent("library")) {
                parseLibrary(attrs);
            } else {
                parseDefinition(attrs);
            }
        }
        finish();
        return std::move(_out);
    }

private:
    // A line of 0 means the line of the current token. By the time an error shows, _t is often
    // well past the construct concerned, so many callers save the line at its start and pass that
    // in.
    [[noreturn]] void fail(const std::string& what, int line = 0) const
    {
        throw ParseError(_file, line ? line : _t.line, what);
    }
    void advance() { _t = _lex.next(); }
    bool isIdent(const char* word) const { return _t.kind == Tok::Ident && _t.text == word; }
    bool isPunct(char c) const { return _t.kind == Tok::Punct && _t.text[0] == c; }
    void expectPunct(char c)
    {
        if (!isPunct(c)) fail(std::string("expected '") + c + "'" + found());
        advance();
    }
    std::string found() const
    {
        if (_t.kind == Tok::End) return " at the end of the file";
        return ", found '" + _t.text + "'";
    }
    std::string expectIdent(const char* what)
    {
        if (_t.kind != Tok::Ident) fail(std::string("expected ") + what + found());
        std::string s = _t.text;
        advance();
        return s;
    }
    std::string expectString()
    {
        if (_t.kind != Tok::String) fail("expected a string" + found());
        std::string s = _t.text;
        advance();
        return s;
    }
    void optionalSemicolon()
    {
        if (isPunct(';')) advance();
    }

    // Answers an empty list when there is no bracket. An opened bracket needs at least one name,
    // so an empty pair is an error, and so is a comma right before the closing bracket.
    std::vector<Attr> parseAttributes()
    {
        std::vector<Attr> attrs;
        if (!isPunct('[')) return attrs;
        advance();
        while (true) {
            Attr a;
            a.line = _t.line;
            a.name = expectIdent("an attribute");
            if (_t.kind == Tok::Punct && _t.text == "(") {
                a.hasArg = true;
                if (a.name == "uuid" || a.name == "version") {
                    // Has to run while the opening parenthesis is still the current token, because
                    // the lexer then stands right behind it. Advancing first would swallow the
                    // start of the uuid as a token. The advance afterwards fetches the closing
                    // parenthesis for expectPunct.
                    a.arg = _lex.rawUntilClose();
                    advance();
                } else {
                    advance();
                    if (_t.kind == Tok::String || _t.kind == Tok::Number || _t.kind == Tok::Ident) {
                        a.arg = _t.text;
                        advance();
                    } else {
                        fail("expected an attribute value" + found());
                    }
                }
                expectPunct(')');
            }
            attrs.push_back(a);
            if (isPunct(',')) {
                advance();
                continue;
            }
            expectPunct(']');
            return attrs;
        }
    }

    void parseImport()
    {
        const int line = _t.line;
        advance();
        const std::string path = expectString();
        expectPunct(';');
        // Recorded even when there is no loader. In that case the imported names stay unknown, and
        // an interface of this text based on one of them fails in finish.
        _out.imports.push_back(path);
        if (!_loader) return;
        std::string text, name;
        if (!_loader(path, text, name)) fail("cannot find the imported file \"" + path + "\"", line);
        // _reading holds the chain of files open at the moment, not those already done, so two
        // files may both import a third, while a.idl importing b.idl importing a.idl stops here.
        // Names are compared as the loader gave them, so a file must come under the same name each
        // time, and the root under the fileName given to parse.
        for (const std::string& open : _reading)
            if (open == name) fail("the import of \"" + path + "\" comes back to " + name, line);
        _reading.push_back(name);
        // The nested run completes its own finish, so its members arrive with their ids given.
        // Only interfaces and enums are taken over; its classes, library attributes and import
        // list are dropped. text and name have to live until run returns, as the nested parser
        // refers to them.
        ParsedFile sub = Parser(text, name, _loader, _reading).run();
        _reading.pop_back();
        for (auto& i : sub.library.interfaces) addInterface(std::move(i), line, false);
        for (auto& e : sub.library.enums) addEnum(std::move(e), line, false);
    }

    void parseLibrary(const std::vector<Attr>& attrs)
    {
        const int line = _t.line;
        advance();
        if (_out.hasLibrary) fail("a second library", line);
        _out.hasLibrary = true;
        tlb::Library& lib = _out.library;
        lib.name = expectIdent("the library's name");
        bool hasUuid = false;
        for (const Attr& a : attrs) {
            if (a.name == "uuid") {
                lib.libid = guidArg(a);
                hasUuid = true;
            } else if (a.name == "version") {
                unsigned major = 0, minor = 0;
                // Both parts are required: 1.0 gives 1 and 0, while a bare 2 converts only one
                // field and is refused. A version without an argument has empty text and fails as
                // well.
                if (std::sscanf(a.arg.c_str(), "%u.%u", &major, &minor) != 2)
                    fail("bad version \"" + a.arg + "\"", a.line);
                lib.major = static_cast<WORD>(major);
                lib.minor = static_cast<WORD>(minor);
            } else if (a.name == "lcid") {
                lib.lcid = static_cast<LCID>(number(a));
            } else if (a.name == "helpstring") {
                lib.help = a.arg;
            } else if (a.name == "win64") {
                lib.win64 = true;
            } else {
                fail("unknown library attribute '" + a.name + "'", a.line);
            }
        }
        if (!hasUuid) fail("the library has no uuid", line);
        expectPunct('{');
        while (!isPunct('}')) {
            // Without this test, text that ends early would be reported as a missing definition
            // instead of a missing brace.
            if (_t.kind == Tok::End) fail("expected '}'" + found());
            if (isIdent("importlib")) {
                advance();
                expectPunct('(');
                lib.importlibs.push_back(expectString());
                expectPunct(')');
                expectPunct(';');
                continue;
            }
            std::vector<Attr> inner = parseAttributes();
            parseDefinition(inner);
        }
        advance();
        optionalSemicolon();
    }

    // The attribute's raw text has no braces, so they are put round it for parseGuid. A uuid
    // attribute without parentheses has an empty argument and fails here too.
    GUID guidArg(const Attr& a) const
    {
        GUID id;
        if (!parseGuid("{" + a.arg + "}", id)) fail("bad uuid \"" + a.arg + "\"", a.line);
        return id;
    }

    long long number(const Attr& a) const { return numberText(a.arg, a.line); }
    long long numberText(const std::string& s, int line) const
    {
        // Base 0 lets the prefix choose: 0x10 is 16, 010 is 8 and 10 is 10. stoll stops quietly at
        // the first character it cannot use, hence the check on the length read; 12ab would
        // otherwise pass as 12. Text without digits and values out of range make stoll throw, and
        // the catch turns these cases into a ParseError with the line.
        try {
            size_t used = 0;
            const long long v = std::stoll(s, &used, 0);
            if (used != s.size()) throw std::invalid_argument(s);
            return v;
        } catch (const std::exception&) {
            fail("bad number \"" + s + "\"", line);
        }
    }

    void parseDefinition(const std::vector<Attr>& attrs)
    {
        if (isIdent("interface") || isIdent("dispinterface")) {
            parseInterface(attrs, _t.text == "dispinterface");
        } else if (isIdent("coclass")) {
            parseCoClass(attrs);
        } else if (isIdent("enum")) {
            parseEnum(attrs);
        } else {
            fail("expected a definition" + found());
        }
    }

    void parseInterface(const std::vector<Attr>& attrs, bool pure)
    {
        const int line = _t.line;
        advance();
        tlb::Interface itf;
        itf.name = expectIdent("the interface's name");
        if (isPunct(';') && attrs.empty()) {  // a forward declaration
            // Nothing is recorded for it, because names are not looked up before finish.
            advance();
            return;
        }
        bool hasUuid = false;
        for (const Attr& a : attrs) {
            if (a.name == "uuid") {
                itf.iid = guidArg(a);
                hasUuid = true;
            } else if (a.name == "dual") {
                itf.flags |= tlb::Dual;
            } else if (a.name == "oleautomation") {
                itf.flags |= tlb::OleAutomation;
            } else if (a.name == "hidden") {
                itf.flags |= tlb::Hidden;
            } else if (a.name == "restricted") {
                itf.flags |= tlb::Restricted;
            } else if (a.name == "helpstring") {
                itf.help = a.arg;
            } else if (a.name != "object" && a.name != "nonextensible") {
                // These two are accepted but leave no trace in the library, so print does not
                // write them back.
                fail("unknown interface attribute '" + a.name + "'", a.line);
            }
        }
        if (!hasUuid) fail("interface " + itf.name + " has no uuid", line);
        if (pure) {
            // A dispinterface names no base in the source. A colon after its name is an error,
            // because the opening brace is expected next.
            itf.flags |= tlb::PureDispatch;
            itf.base = "IDispatch";
        } else {
            expectPunct(':');
            itf.base = expectIdent("the base interface");
        }
        expectPunct('{');
        // Runs parallel to itf.members: entry k belongs to member k, and finish indexes both with
        // the same k.
        std::vector<PendingMember> pending;
        while (!isPunct('}')) {
            if (_t.kind == Tok::End) fail("expected '}'" + found());
            PendingMember pm;
            itf.members.push_back(parseMember(pure, pm));
            pending.push_back(pm);
        }
        advance();
        optionalSemicolon();
        // Has to come before the move below, after which itf.name can no longer be relied on. The
        // entry also marks the interface for finish as one whose ids are still to be given.
        _pending[itf.name] = pending;
        addInterface(std::move(itf), line, true);
    }

    tlb::Member parseMember(bool pure, PendingMember& pm)
    {
        tlb::Member m;
        pm.line = _t.line;
        for (const Attr& a : parseAttributes()) {
            if (a.name == "id") {
                m.id = static_cast<DISPID>(number(a));
                pm.explicitId = true;
            } else if (a.name == "propget") {
                m.kind = tlb::MemberKind::PropGet;
            } else if (a.name == "propput") {
                m.kind = tlb::MemberKind::PropPut;
            } else if (a.name == "propputref") {
                m.kind = tlb::MemberKind::PropPutRef;
            } else if (a.name == "helpstring") {
                m.help = a.arg;
            } else if (a.name == "hidden") {
                m.hidden = true;
            } else if (a.name == "restricted") {
                m.restricted = true;
            } else {
                fail("unknown member attribute '" + a.name + "'", a.line);
            }
        }
        m.result = expectIdent("a result type");
        if (m.result != "HRESULT" && m.result != "void") fail("a member returns HRESULT or void", pm.line);
        // So void is left to the members of a dispinterface.
        if (!pure && m.result != "HRESULT") fail("a member of an interface returns HRESULT", pm.line);
        m.name = expectIdent("the member's name");
        expectPunct('(');
        // A bare void stands for an empty list. A first parameter whose type begins with void
        // therefore needs attributes in front, as in `[in] void* p`; the bracket then keeps this
        // branch from taking the word.
        if (isIdent("void")) {
            advance();
        } else {
            while (!isPunct(')')) {
                m.params.push_back(parseParam());
                if (isPunct(',')) advance();
                else if (!isPunct(')')) fail("expected ',' or ')'" + found());
            }
        }
        expectPunct(')');
        expectPunct(';');
        return m;
    }

    tlb::Param parseParam()
    {
        tlb::Param p;
        const int line = _t.line;
        for (const Attr& a : parseAttributes()) {
            if (a.name == "in") p.flags |= tlb::ParamIn;
            else if (a.name == "out") p.flags |= tlb::ParamOut;
            else if (a.name == "retval") p.flags |= tlb::ParamRetval;
            else if (a.name == "optional") p.flags |= tlb::ParamOptional;
            else fail("unknown parameter attribute '" + a.name + "'", a.line);
        }
        // The direction defaults to in. A lone retval gets in as well, and the check at the end of
        // this method then refuses it for want of out.
        if (!(p.flags & (tlb::ParamIn | tlb::ParamOut))) p.flags |= tlb::ParamIn;
        std::vector<std::string> words;
        std::string stars;
        // After a star, the next identifier is the name: `unsigned long** p` collects the words
        // unsigned and long and two stars, then takes p and stops. Without a star the loop cannot
        // tell type from name, so `unsigned long n` ends with three words, and the last one is
        // moved to the name below. The end of the text falls into the error branch, so the loop
        // cannot run on.
        while (!isPunct(',') && !isPunct(')')) {
            if (_t.kind == Tok::Ident) {
                if (!stars.empty()) break;
                words.push_back(_t.text);
            } else if (isPunct('*')) {
                stars += '*';
            } else {
                fail("unexpected '" + _t.text + "' in a parameter");
            }
            advance();
            if (!stars.empty() && _t.kind == Tok::Ident) {
                p.name = _t.text;
                advance();
                break;
            }
        }
        if (p.name.empty()) {
            if (words.size() < 2) fail("a parameter needs a type and a name", line);
            p.name = words.back();
            words.pop_back();
        }
        if (words.empty()) fail("a parameter needs a type", line);
        // Evens out the spacing: words are joined by one space and the stars follow directly, so
        // `long  * p` gives the type `long*`.
        for (size_t i = 0; i < words.size(); ++i) p.type += (i ? " " : "") + words[i];
        p.type += stars;
        if ((p.flags & tlb::ParamRetval) && !(p.flags & tlb::ParamOut)) fail("retval needs out", line);
        return p;
    }

    void parseCoClass(const std::vector<Attr>& attrs)
    {
        const int line = _t.line;
        advance();
        tlb::CoClass c;
        c.name = expectIdent("the class's name");
        bool hasUuid = false;
        for (const Attr& a : attrs) {
            if (a.name == "uuid") {
                c.clsid = guidArg(a);
                hasUuid = true;
            } else if (a.name == "helpstring") {
                c.help = a.arg;
            } else if (a.name == "noncreatable") {
                c.noncreatable = true;
            } else {
                fail("unknown coclass attribute '" + a.name + "'", a.line);
            }
        }
        if (!hasUuid) fail("coclass " + c.name + " has no uuid", line);
        expectPunct('{');
        while (!isPunct('}')) {
            if (_t.kind == Tok::End) fail("expected '}'" + found());
            tlb::ImplType it;
            for (const Attr& a : parseAttributes()) {
                if (a.name == "default") it.isDefault = true;
                else if (a.name == "source") it.isSource = true;
                else fail("unknown coclass member attribute '" + a.name + "'", a.line);
            }
            // Both keywords are accepted and the choice is not stored; print writes `interface`
            // for either.
            if (!isIdent("interface") && !isIdent("dispinterface")) fail("expected interface" + found());
            advance();
            it.interface = expectIdent("an interface");
            // Looked up in finish, because the interface may be defined further down or be a
            // standard one.
            _classRefs.emplace_back(it.interface, _t.line);
            expectPunct(';');
            c.interfaces.push_back(it);
        }
        advance();
        optionalSemicolon();
        checkUuid(c.clsid, c.name, line);
        _out.library.coclasses.push_back(std::move(c));
    }

    void parseEnum(const std::vector<Attr>& attrs)
    {
        const int line = _t.line;
        advance();
        // Both are accepted and then dropped: only the name and the values go into tlb::Enum.
        for (const Attr& a : attrs)
            if (a.name != "helpstring" && a.name != "uuid") fail("unknown enum attribute '" + a.name + "'", a.line);
        tlb::Enum e;
        e.name = expectIdent("the enumeration's name");
        expectPunct('{');
        // An enumerator without a value takes the previous one plus 1, starting from 0: `A, B = 5,
        // C` gives 0, 5 and 6.
        LONG next = 0;
        while (!isPunct('}')) {
            tlb::Enumerator v;
            v.name = expectIdent("an enumerator");
            v.value = next;
            if (isPunct('=')) {
                advance();
                if (_t.kind != Tok::Number) fail("expected a number" + found());
                v.value = static_cast<LONG>(numberText(_t.text, _t.line));
                advance();
            }
            next = v.value + 1;
            for (const auto& other : e.values)
                if (other.name == v.name) fail("enumerator " + v.name + " used twice", line);
            e.values.push_back(v);
            if (isPunct(',')) advance();
            else if (!isPunct('}')) fail("expected ',' or '}'" + found());
        }
        advance();
        optionalSemicolon();
        addEnum(std::move(e), line, true);
    }

    // Interfaces and classes share one table, so a class cannot take the uuid of an interface with
    // another name. emplace leaves an existing entry alone, and `it` then points at the earlier
    // owner for the message. The same uuid under the same name passes.
    void checkUuid(const GUID& id, const std::string& name, int line)
    {
        auto [it, fresh] = _uuids.emplace(id, name);
        if (!fresh && it->second != name)
            fail("uuid " + guidText(id) + " of " + name + " is already used by " + it->second, line);
    }

    // `own` is true for a definition in this text and false for one merged from an import; only
    // own ones enter _out.own and _lines. The interface is taken by value and moved into the
    // library by the last statement, so uses of its name and iid have to stay above that.
    void addInterface(tlb::Interface itf, int line, bool own)
    {
        // The standard interfaces are the roots of every base chain: one of the
        // file's own under such a name would make a chain come back to itself.
        if (own && standardInterface(itf.name))
            fail("interface " + itf.name + " redefines a standard interface", line);
        for (const auto& existing : _out.library.interfaces) {
            if (existing.name == itf.name) {
                if (own) fail("interface " + itf.name + " defined twice", line);
                return;  // imported twice (through two files)
            }
        }
        checkUuid(itf.iid, itf.name, line);
        if (own) {
            _out.own.insert(itf.name);
            _lines[itf.name] = line;
        }
        _out.library.interfaces.push_back(std::move(itf));
    }

    void addEnum(tlb::Enum e, int line, bool own)
    {
        for (const auto& existing : _out.library.enums) {
            if (existing.name == e.name) {
                if (own) fail("enum " + e.name + " defined twice", line);
                return;
            }
        }
        if (own) _out.own.insert(e.name);
        _out.library.enums.push_back(std::move(e));
    }

    // The pointer leads into the library's vector or into the standard table. Adding an interface
    // to the library can invalidate one of the first kind.
    const tlb::Interface* find(const std::string& name) const
    {
        for (const auto& i : _out.library.interfaces)
            if (i.name == name) return &i;
        return standardInterface(name);
    }

    // Counts the steps to IUnknown: 1 for IDispatch, 2 for an interface based on IDispatch. It
    // also proves that the chain is complete and ends, since an unknown base, a repeated name or
    // more than 64 steps fails. finish depends on this when it walks the same chain with no checks
    // of its own.
    int depthOf(const std::string& name, int line) const
    {
        int depth = 0;
        std::set<std::string> seen;
        std::string at = name;
        while (at != "IUnknown") {
            if (!seen.insert(at).second) fail("interface " + name + " derives from itself", line);
            const tlb::Interface* i = find(at);
            if (!i) fail("unknown interface " + at, line);
            at = i->base;
            if (++depth > 64) fail("interface " + name + " derives from itself", line);
        }
        return depth;
    }

    void finish()
    {
        tlb::Library& lib = _out.library;
        for (auto& itf : lib.interfaces) {
            auto p = _pending.find(itf.name);
            if (p == _pending.end()) continue;  // imported: ids already given
            const int line = _lines[itf.name];
            const int depth = depthOf(itf.name, line);
            std::map<std::string, DISPID> propertyIds;
            for (size_t k = 0; k < itf.members.size(); ++k) {
                tlb::Member& m = itf.members[k];
                const bool property = m.kind != tlb::MemberKind::Method;
                if (!p->second[k].explicitId) {
                    // The accessors of a property share an id: if propget Name at position 0 has
                    // 0x60020000, a propput Name at position 1 without an id takes 0x60020000 too,
                    // and a method after them gets 0x60020002. An id written on the first accessor
                    // is passed on in the same way.
                    auto known = property ? propertyIds.find(m.name) : propertyIds.end();
                    // The automatic id is built from the depth, shifted up 16 bits, and the
                    // position. The third member of an interface based on IDispatch has depth 2
                    // and k = 2, so it gets 0x60000000 + 0x20000 + 2 = 0x60020002. The depth keeps
                    // these ids apart from the automatic ones of the bases.
                    m.id = known != propertyIds.end() ? known->second
                                                      : static_cast<DISPID>(0x60000000 + (depth << 16) + k);
                }
                if (property) propertyIds.emplace(m.name, m.id);
            }
            // An id names one member (the accessors of a property share it),
            // in the interface and its bases.
            std::map<DISPID, std::string> used;
            std::vector<const tlb::Interface*> chain;
            // depthOf has already followed this chain, so each find succeeds and the walk ends.
            // The pointers hold because nothing is added to lib.interfaces until the outer loop is
            // over.
            for (const tlb::Interface* at = &itf; at; at = at->base.empty() ? nullptr : find(at->base))
                chain.push_back(at);
            // Root first, so that members of a base claim their ids before those of the derived
            // interface, and a clash between the two is reported against the derived member.
            for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
                for (size_t k = 0; k < (*c)->members.size(); ++k) {
                    const tlb::Member& m = (*c)->members[k];
                    auto [u, fresh] = used.emplace(m.id, m.name);
                    if (!fresh && u->second != m.name) {
                        // The pending list has lines only for the members of itf. For a member of
                        // a base, the line of itf itself is given.
                        const int at = *c == &itf ? p->second[k].line : line;
                        char hex[16];
                        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(m.id));
                        fail(std::string("dispatch id ") + hex + " of " + itf.name + "::" + m.name +
                                 " is already used by " + u->second,
                             at);
                    }
                }
            }
        }
        // Standard interfaces that classes name join the library.
        for (const auto& [name, line] : _classRefs) {
            bool present = false;
            for (const auto& i : lib.interfaces) present = present || i.name == name;
            if (present) continue;
            const tlb::Interface* standard = standardInterface(name);
            if (!standard) fail("unknown interface " + name, line);
            lib.interfaces.push_back(*standard);
        }
    }

    Lexer _lex;
    Token _t;
    // This and the next two refer to objects of the caller, which have to outlive the parser.
    // _reading is one list shared by the whole chain of nested parsers.
    const std::string& _file;
    const ImportLoader& _loader;
    std::vector<std::string>& _reading;
    ParsedFile _out;
    std::map<GUID, std::string> _uuids;
    std::map<std::string, std::vector<PendingMember>> _pending;
    std::map<std::string, int> _lines;
    std::vector<std::pair<std::string, int>> _classRefs;
};

// The reverse of guidArg: drops the braces, leaving 36 of the 38 characters.
std::string uuidAttr(const GUID& id)
{
    const std::string t = guidText(id);
    return "uuid(" + t.substr(1, t.size() - 2) + ")";
}

}  // namespace

ParsedFile parse(const std::string& text, const std::string& fileName, const ImportLoader& loadImport)
{
    // The root's name opens the list, so that an import leading back to it is caught as well.
    std::vector<std::string> reading{fileName};
    Parser parser(text, fileName, loadImport, reading);
    return parser.run();
}

// The reverse of the lexer's rule for strings. A line break has to be escaped because the lexer
// refuses a bare one, and a backslash is doubled so that it does not start an escape: a backslash
// followed by n comes back as those two characters, not as a line break.
std::string quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
    }
    return out + "\"";
}

// Matches the exact name, case included. Null means that the name is not a standard one, and
// callers use the result as that test.
const tlb::Interface* standardInterface(const std::string& name)
{
    for (const auto& i : standardInterfaces())
        if (i.name == name) return &i;
    return nullptr;
}

// Writes one library block. Interfaces and enums that came from imports stand in it like the
// others, since tlb::Library is all this gets, without the lists of own names and imports.
std::string print(const tlb::Library& lib)
{
    std::ostringstream out;
    char buf[64];
    out << "[" << uuidAttr(lib.libid) << ", version(" << lib.major << "." << lib.minor << "), lcid("
        << lib.lcid << ")";
    if (lib.win64) out << ", win64";
    if (!lib.help.empty()) out << ", helpstring(" << quote(lib.help) << ")";
    out << "]\nlibrary " << lib.name << "\n{\n";
    for (const auto& l : lib.importlibs) out << "    importlib(" << quote(l) << ");\n";
    for (const auto& e : lib.enums) {
        out << "    enum " << e.name << " {";
        for (size_t k = 0; k < e.values.size(); ++k)
            out << (k ? ", " : " ") << e.values[k].name << " = " << e.values[k].value;
        out << " };\n";
    }
    for (const auto& i : lib.interfaces) {
        // The parser refuses a definition under a standard name, so these are left out. When the
        // text is read, finish adds those that the classes name.
        if (standardInterface(i.name)) continue;
        const bool pure = i.flags & tlb::PureDispatch;
        out << "    [" << uuidAttr(i.iid);
        if (i.flags & tlb::Dual) out << ", dual";
        if (i.flags & tlb::OleAutomation) out << ", oleautomation";
        if (i.flags & tlb::Hidden) out << ", hidden";
        if (i.flags & tlb::Restricted) out << ", restricted";
        if (!i.help.empty()) out << ", helpstring(" << quote(i.help) << ")";
        out << "]\n    " << (pure ? "dispinterface " : "interface ") << i.name;
        // parseInterface accepts no base on a dispinterface and sets IDispatch itself.
        if (!pure) out << " : " << i.base;
        out << " {\n";
        for (const auto& m : i.members) {
            // Unsigned hex, so -4 is written as 0xFFFFFFFC; numberText reads that as a long long,
            // and the cast to a 32-bit DISPID gives -4 again. Automatic ids are written like
            // explicit ones, so they survive a later change in the order of members or in the
            // depth.
            std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(m.id));
            out << "        [id(" << buf << ")";
            if (m.kind == tlb::MemberKind::PropGet) out << ", propget";
            if (m.kind == tlb::MemberKind::PropPut) out << ", propput";
            if (m.kind == tlb::MemberKind::PropPutRef) out << ", propputref";
            if (m.hidden) out << ", hidden";
            if (m.restricted) out << ", restricted";
            if (!m.help.empty()) out << ", helpstring(" << quote(m.help) << ")";
            out << "] " << m.result << " " << m.name << "(";
            for (size_t k = 0; k < m.params.size(); ++k) {
                const tlb::Param& p = m.params[k];
                std::string a;
                // parseParam leaves in or out set on each parameter, so retval and optional can
                // follow with a comma in front.
                if (p.flags & tlb::ParamIn) a += "in";
                if (p.flags & tlb::ParamOut) a += std::string(a.empty() ? "" : ", ") + "out";
                if (p.flags & tlb::ParamRetval) a += ", retval";
                if (p.flags & tlb::ParamOptional) a += ", optional";
                out << (k ? ", " : "") << "[" << a << "] " << p.type << " " << p.name;
            }
            out << ");\n";
        }
        out << "    };\n";
    }
    for (const auto& c : lib.coclasses) {
        out << "    [" << uuidAttr(c.clsid);
        if (!c.help.empty()) out << ", helpstring(" << quote(c.help) << ")";
        if (c.noncreatable) out << ", noncreatable";
        out << "]\n    coclass " << c.name << " {\n";
        for (const auto& it : c.interfaces) {
            out << "        ";
            // Brackets are written only with something to put in them, because parseAttributes
            // refuses an empty pair.
            if (it.isDefault || it.isSource) {
                out << "[" << (it.isDefault ? "default" : "");
                if (it.isSource) out << (it.isDefault ? ", " : "") << "source";
                out << "] ";
            }
            out << "interface " << it.interface << ";\n";
        }
        out << "    };\n";
    }
    out << "};\n";
    return out.str();
}

}  // namespace com::idl
