#pragma once

// Answers the modal windows that a GUI test opens, from inside their modal
// loops: a thread timer of the GUI thread (10 ms, on the process clock)
// looks for a visible top-level window with the caption of the first queued
// answer and runs that answer on it (typing, clicking: testing/InputDriver.h).
// Answers run in the order queued; one waiting for its window stays queued.
// One object per test at a time, made on the GUI thread.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/Windows.h"

namespace testsupport {

class ModalAnswers {
public:
    using Answer = std::function<void(win::HWND window)>;

    ModalAnswers()
    {
        EXPECT_EQ(s_current, nullptr) << "one ModalAnswers at a time";
        s_current = this;
        _timer = win::SetTimer(nullptr, 0, 10, &ModalAnswers::tick);
    }
    ~ModalAnswers()
    {
        win::KillTimer(nullptr, _timer);
        s_current = nullptr;
    }
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    void add(const std::string& caption, Answer answer) { _answers.emplace_back(caption, std::move(answer)); }
    // A window of this caption that comes while no answer waits for it fails
    // the test and is cancelled (IDCANCEL), so that its modal loop ends.
    void watch(const std::string& caption) { _watched.push_back(caption); }
    // The answers whose window has not come yet.
    std::size_t pending() const { return _answers.size(); }

private:
    static void tick(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
    {
        ModalAnswers* self = s_current;
        if (!self || self->_running) return;
        if (self->_answers.empty()) {
            for (const std::string& caption : self->_watched) {
                const win::HWND window = win::FindWindow(nullptr, caption.c_str());
                if (!window || !win::IsWindowVisible(window)) continue;
                ADD_FAILURE() << "no answer for the window \"" << caption << "\"";
                win::PostMessage(window, win::WM_COMMAND, win::IDCANCEL, 0);
            }
            return;
        }
        const win::HWND window = win::FindWindow(nullptr, self->_answers.front().first.c_str());
        if (!window || !win::IsWindowVisible(window)) return;
        Answer answer = std::move(self->_answers.front().second);
        self->_answers.pop_front();
        self->_running = true;  // an answer that opens another modal window answers it through the next tick
        answer(window);
        self->_running = false;
    }

    static inline ModalAnswers* s_current = nullptr;
    std::deque<std::pair<std::string, Answer>> _answers;
    std::vector<std::string> _watched;
    win::UINT_PTR _timer = 0;
    bool _running = false;
};

}  // namespace testsupport
