#pragma once

#include <log4cplus/appender.h>

#include <cstddef>
#include <functional>

// The plug-in's console output: every event in the colour of its level, on
// the process's console (its standard error, duplicated). Colour reaches a
// terminal only: elsewhere the colour step fails, the error handler reports
// it (once) and the text goes out plain. Texts go out in pieces of at most
// 32768 characters.
namespace log4cplus {

class ColorConsoleAppender : public Appender {
public:
    ColorConsoleAppender();
    ~ColorConsoleAppender() override;

    void close() override;

    // The console text attribute of a level.
    static unsigned short attributesOf(LogLevel level);
    // Sees the length of every piece written (tests); null: none.
    static void setPieceObserverForTesting(std::function<void(std::size_t)> observer);

protected:
    void append(const spi::InternalLoggingEvent& event) override;

private:
    int _console = -1;  // the console's output; -1: none
};

}  // namespace log4cplus
