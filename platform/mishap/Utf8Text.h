#pragma once

#include <log4cplus/layout.h>

#include <memory>
#include <string>

// Texts on their way to a terminal or a log file. The system's narrow texts
// are Windows-1252 where the Windows layer defines them so (language texts,
// window resources, the socket error table), UTF-8 elsewhere; what is printed
// is UTF-8.

namespace mishap {

// The text as UTF-8: well-formed UTF-8 sequences are kept, every other byte
// is read as a Windows-1252 character (its five unassigned bytes as U+FFFD).
std::string printableUtf8(const std::string& text);

// A layout that formats with `inner` and prints the result as printableUtf8.
class Utf8Layout : public log4cplus::Layout {
public:
    explicit Utf8Layout(std::unique_ptr<log4cplus::Layout> inner);
    ~Utf8Layout() override;
    void formatAndAppend(log4cplus::tostream& output,
                         const log4cplus::spi::InternalLoggingEvent& event) override;

private:
    std::unique_ptr<log4cplus::Layout> _inner;
};

// Utf8Layout over a pattern layout, or over log4cplus's simple layout
// ("LEVEL - message") when the pattern is empty.
std::unique_ptr<log4cplus::Layout> utf8Layout(const std::string& pattern = std::string());

}  // namespace mishap
