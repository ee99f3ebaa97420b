/*
 * Keeps tables of texts by domain and id, fills them from XML or plain text files and writes them
 * back. Root and language must be set first, since both are parts of a file's path. A lookup loads
 * its domain when no table is present, then converts the wide text to the language's code page.
 * Loaders build a local table and store it only when reading is complete; savers write a table
 * already in memory through replaceFile(). Public methods call one another while holding the lock,
 * so the mutex has to be recursive.
 */
#include "support/lang/TxtData.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <boost/archive/xml_woarchive.hpp>
#include <boost/filesystem.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <fstream>
#include <stdexcept>

#include "platform/win/CodePage.h"
#include "platform/win/SafeSave.h"
#include "support/admin/FileTools.h"
#include "support/lang/DomainArchive.h"
#include "support/lang/LangLogger.h"

// Serves both as the mark of an unset root, language or domain and as the answer for an unknown
// id. The constructor copies it, so it must be initialised before the first getInstance().
const std::string TxtData::_sUndefined = "#####Tolvane-Not Defined#####";
const std::string TxtData::_sLangSubDir = "lang";
const std::string TxtData::_sLangFileExtension = ".dat";
const std::string TxtData::_sLangTextFileExtension = ".txt";
const char* const TxtData::s_badString = "TxtData Invalid String";
const char* const TxtData::s_domainDoesNotExist = "TxtData Domain does not exist";
const char* const TxtData::s_domainNotDefined = "TxtData Domain Not Defined";
const char* const TxtData::s_languageNotDefined = "TxtData Language Not Defined";
const char* const TxtData::s_noLanguageDir = "TxtData Language Dir does not exist";
const char* const TxtData::s_rootNotDefined = "TxtData Root Path Not Defined";

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// A plain bool needs no destruction, so it can still be read after the instance has been destroyed
// at exit.
bool g_instanceGone = false;

// Domain and language names go into file paths: each must be one plain name.
bool validName(const std::string& name)
{
    return admin::checkNamePart(name);
}

// Leading blanks, then a decimal number within 32 bits.
bool leadingId(const std::string& line, std::uint32_t& id)
{
    // Reading stops at the first non-digit, so "12abc" gives 12. A line without a digit after its
    // blanks is refused.
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] < '0' || line[i] > '9') return false;
    std::uint64_t value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned>(line[i] - '0');
        // Testing after each digit keeps the 64-bit value from overflowing however long the number
        // is: 4294967295 passes, 4294967296 does not.
        if (value > 0xFFFFFFFFu) return false;
    }
    id = static_cast<std::uint32_t>(value);
    return true;
}

// Writes through the platform's safe save, so a failed save leaves the
// previous file as it was.
template <class Stream, class Write>
bool replaceFile(const std::string& path, Write write)
{
    return win::safeSaveVia(path, [&write](const std::string& temporary) {
               Stream out(temporary, std::ios::out | std::ios::trunc | std::ios::binary);
               if (!out) return false;
               try {
                   write(out);
                   // Closing here flushes the last buffered bytes while a failure can still be
                   // reported; the stream's destructor would hide it.
                   out.close();  // a wide stream may throw here when the disk is full
               } catch (const std::exception&) {
                   return false;
               }
               return !out.fail();
           }) == win::SaveStatus::Ok;
}

}  // namespace

TxtData::TxtData() : _sRoot(_sUndefined), _sLanguage(_sUndefined), _sDomain(_sUndefined) {}

TxtData::~TxtData()
{
    g_instanceGone = true;
}

TxtData& TxtData::getInstance()
{
    if (g_instanceGone) throw std::logic_error("Dead Reference Detected");
    static TxtData instance;
    return instance;
}

void TxtData::setRoot(std::string root)
{
    Lock lock(_mutex);
    // A repeated call returns before the directory check, so even a bad path is then ignored
    // without an error.
    if (_sRoot != _sUndefined) return;
    admin::checkDirectory(root);
    _sRoot = root;
}

void TxtData::setLanguage(std::string language)
{
    Lock lock(_mutex);
    if (_sLanguage != _sUndefined) return;
    // The language is checked as a directory below the root, so setRoot() has to come first.
    if (_sRoot == _sUndefined) LANG_THROW(s_rootNotDefined);
    if (!validName(language)) LANG_THROW(s_badString);
    std::string dir = _sRoot;
    std::replace(dir.begin(), dir.end(), '\\', '/');
    // With an error code, is_directory() does not throw; a path that cannot be examined counts as
    // missing.
    boost::system::error_code ec;
    if (!boost::filesystem::is_directory(boost::filesystem::path(dir) / _sLangSubDir / language,
                                         ec))
        LANG_THROW(s_noLanguageDir);
    _sLanguage = language;
}

void TxtData::setDomain(std::string domain)
{
    Lock lock(_mutex);
    // Unlike the language, the domain needs no root and its file is not looked for here.
    if (_sDomain != _sUndefined) return;
    if (!validName(domain)) LANG_THROW(s_badString);
    _sDomain = domain;
}

void TxtData::getLang(std::vector<std::string>& languages)
{
    Lock lock(_mutex);
    if (_sRoot == _sUndefined) LANG_THROW(s_rootNotDefined);
    std::string dir = _sRoot;
    std::replace(dir.begin(), dir.end(), '\\', '/');
    languages = admin::getDirNames((boost::filesystem::path(dir) / _sLangSubDir).string(), ".*");
}

std::string TxtData::gettext(unsigned id)
{
    Lock lock(_mutex);
    // An unset domain throws, whereas an unknown id or an Error while loading comes back as text
    // from lookup().
    if (_sDomain == _sUndefined) LANG_THROW(s_domainNotDefined);
    return lookup(_sDomain, id);
}

std::string TxtData::getDomainText(std::string domain, unsigned id)
{
    Lock lock(_mutex);
    if (!validName(domain)) LANG_THROW(s_badString);
    return lookup(domain, id);
}

// A domain is loaded on its first lookup; an Error while loading (no root, no
// language) comes back as the text, after it has logged itself.
std::string TxtData::lookup(const std::string& domain, unsigned id)
{
    // A failed load stores no table, so the next lookup tries again. A missing file does store an
    // empty table, so it is not searched for again and its ids give _sUndefined.
    if (_domains.find(domain) == _domains.end()) {
        try {
            // Only Error becomes text; the archive library's exceptions for a damaged file go on
            // to the caller.
            loadDomain(domain);
        } catch (const Error& e) {
            return errorMessage(e);
        }
    }
    const DomainTable& table = _domains.at(domain);
    const auto it = table.find(id);
    if (it == table.end()) return _sUndefined;
    return toNarrow(it->second);
}

unsigned TxtData::addMessage(std::string domain, std::string text)
{
    Lock lock(_mutex);
    if (!validName(domain)) LANG_THROW(s_badString);
    if (_sRoot == _sUndefined) LANG_THROW(s_rootNotDefined);
    if (_sLanguage == _sUndefined) LANG_THROW(s_languageNotDefined);
    // Loading first makes the new id free among the file's ids too. An Error from the load reaches
    // the caller here, unlike in lookup().
    if (_domains.find(domain) == _domains.end()) loadDomain(domain);

    DomainTable& table = _domains.at(domain);
    // Ids 0, 1 and 3 give 2; an empty table gives 0; a table without gaps gives the number after
    // its last id.
    std::uint32_t id = 0;
    for (const auto& entry : table) {  // ascending: the first gap is the smallest free id
        if (entry.first != id) break;
        ++id;
    }
    table.emplace(id, toWide(text));
    return id;
}

void TxtData::loadDomain(std::string domain)
{
    Lock lock(_mutex);
    if (!validName(domain)) LANG_THROW(s_badString);
    // The old table goes first, with any messages added but not saved. If the load then throws,
    // the domain stays absent instead of keeping old texts.
    _domains.erase(domain);
    const std::string path = buildDomainFilePath(domain);

    DomainTable table;
    if (admin::exist(path)) {
        std::wifstream in(path, std::ios::in | std::ios::binary);
        DomainArchive archive(in);
        // This is the outermost item, whose end tag name DomainArchive does not compare; the names
        // of the items inside it are compared.
        archive >> boost::serialization::make_nvp(archiveName(domain).c_str(), table);
        // Must follow the last item. It throws on a damaged closing tag, before the table is
        // stored.
        archive.finish();
    } else {
        LOG4CPLUS_WARN(g_langLogger, "Domain file not found " << path);
    }
    _domains[domain] = std::move(table);
}

bool TxtData::saveDomain(std::string domain)
{
    Lock lock(_mutex);
    if (!validName(domain)) LANG_THROW(s_badString);
    const auto it = _domains.find(domain);
    // Saving does not load: a domain without a table is an error, so an empty file cannot replace
    // a good one by mistake.
    if (it == _domains.end()) LANG_THROW(s_domainDoesNotExist);
    const std::string path = buildDomainFilePath(domain);
    const std::string name = archiveName(domain);
    const DomainTable copy = it->second;
    // The archive lives inside this function, so its closing tags are in the stream before
    // replaceFile() closes it.
    return replaceFile<std::wofstream>(path, [&](std::wofstream& out) {
        boost::archive::xml_woarchive archive(out);
        archive << boost::serialization::make_nvp(name.c_str(), copy);
    });  // the archive's closing tags are written when it goes out of scope
}

void TxtData::loadDomainFromText(std::string domain)
{
    Lock lock(_mutex);
    if (!validName(domain)) LANG_THROW(s_badString);
    _domains.erase(domain);
    const std::string path = buildDomainTextFilePath(domain);

    DomainTable table;
    if (admin::exist(path)) {
        std::ifstream in(path, std::ios::in | std::ios::binary);
        bool pending = false;
        std::uint32_t pendingId = 0;
        std::string pendingText;
        std::string line;
        // Neighbouring lines of one id are gathered into one text: "5;a", "5;b", "7;c" give 5 the
        // text "a", line feed, "b", and 7 the text "c". At a last line without LF, eof() is set
        // and a CR there stays in the text.
        while (std::getline(in, line)) {
            // Exactly one CR before the LF belongs to the line end.
            if (!in.eof() && !line.empty() && line.back() == '\r') line.pop_back();
            std::uint32_t id = 0;
            // A skipped line does not end the pending text, so lines of the same id on both sides
            // of it are still joined.
            if (!leadingId(line, id)) continue;
            // Only the first semicolon separates, so the text may hold more of them. A line
            // without one gives an empty text.
            const auto semicolon = line.find(';');
            const std::string text =
                semicolon == std::string::npos ? std::string() : line.substr(semicolon + 1);
            if (pending && id == pendingId) {
                pendingText += '\n';
                pendingText += text;
                continue;
            }
            // A later line of an id already stored does not replace its text.
            if (pending) table.emplace(pendingId, toWide(pendingText));
            pending = true;
            pendingId = id;
            pendingText = text;
        }
        // No further id follows to store the last gathered text, so it is stored here.
        if (pending) table.emplace(pendingId, toWide(pendingText));
    } else {
        LOG4CPLUS_WARN(g_langLogger, "Domain file not found " << path);
    }
    _domains[domain] = std::move(table);
}

// One line "id;piece" per line of a text, CR LF between lines, none after the
// last. The last piece is written even when empty, so that empty texts and
// texts ending in a line feed read back as they were.
bool TxtData::saveDomainToText(std::string domain)
{
    Lock lock(_mutex);
    if (!validName(domain)) LANG_THROW(s_badString);
    const auto it = _domains.find(domain);
    if (it == _domains.end()) LANG_THROW(s_domainDoesNotExist);
    const std::string path = buildDomainTextFilePath(domain);
    const DomainTable& table = it->second;
    return replaceFile<std::ofstream>(path, [&](std::ofstream& out) {
        bool first = true;
        for (const auto& [id, text] : table) {
            if (!first) out << "\r\n";
            first = false;
            std::wstring rest = text;
            // Each turn writes and removes the part up to a line feed: "a" and a line feed under
            // id 5 become "5;a", then "5;" from the line after the loop.
            for (auto lf = rest.find(L'\n'); lf != std::wstring::npos; lf = rest.find(L'\n')) {
                out << id << ';' << toNarrow(rest.substr(0, lf)) << "\r\n";
                rest.erase(0, lf + 1);
            }
            out << id << ';' << toNarrow(rest);
        }
    });
}

void TxtData::clear()
{
    Lock lock(_mutex);
    _domains.clear();
    _sRoot = _sUndefined;
    _sLanguage = _sUndefined;
    _sDomain = _sUndefined;
}

std::string TxtData::getUndefinedText()
{
    return _sUndefined;
}

int TxtData::GetCodePage(std::string language)
{
    Lock lock(_mutex);
    // Without a language, conversions use the Western page.
    if (_sLanguage == _sUndefined) return 1252;
    // The comparison is exact, so "ru" gives 1252.
    return language == "RU" ? 1251 : 1252;
}

std::string TxtData::buildDomainFilePath(std::string domain)
{
    return buildPath(domain, _sLangFileExtension);
}

std::string TxtData::buildDomainTextFilePath(std::string domain)
{
    return buildPath(domain, _sLangTextFileExtension);
}

// {root}/lang/{L}/{D}_{L}{extension}, "/" separated.
std::string TxtData::buildPath(const std::string& domain, const std::string& extension)
{
    // Callers in this class already hold the lock; the recursive mutex lets the same thread take
    // it again.
    Lock lock(_mutex);
    if (!validName(domain)) LANG_THROW(s_badString);
    if (_sRoot == _sUndefined) LANG_THROW(s_rootNotDefined);
    if (_sLanguage == _sUndefined) LANG_THROW(s_languageNotDefined);
    std::string root = _sRoot;
    std::replace(root.begin(), root.end(), '\\', '/');
    return (boost::filesystem::path(root) / _sLangSubDir / _sLanguage /
            (domain + "_" + _sLanguage + extension))
        .string();
}

// Domain "menu" in language "DE" gives "menu_DE", the same stem as its file name.
std::string TxtData::archiveName(const std::string& domain) const
{
    return domain + "_" + _sLanguage;
}

std::string TxtData::toNarrow(const std::wstring& text)
{
    // The page is chosen at each call, not stored with the table; clear() drops tables and
    // language together, so texts are not handed out in another language's page.
    return win::wideToCodePage(text, GetCodePage(_sLanguage) == 1251 ? win::CodePage::Cyrillic1251
                                                                     : win::CodePage::Western1252);
}

std::wstring TxtData::toWide(const std::string& text)
{
    return win::codePageToWide(text, GetCodePage(_sLanguage) == 1251 ? win::CodePage::Cyrillic1251
                                                                     : win::CodePage::Western1252);
}
