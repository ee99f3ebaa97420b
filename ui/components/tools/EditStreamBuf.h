#pragma once

#include <mutex>
#include <streambuf>

#include "ui/components/tools/EditLog.h"

namespace std {

// A stream buffer that hands its text to an edit log (with CR LF conversion)
// at every line feed, on sync and whenever its buffer of 510 elements is
// full. Every operation is serialised, so that several threads may write
// through one stream; the put area stays empty to the stream for that
// reason, and each element reaches overflow or xsputn.
template <class E, class T = char_traits<E>, int N = 512>
class basic_editstreambuf : public basic_streambuf<E, T> {
public:
    using int_type = typename T::int_type;
    static constexpr int capacity = N - 2;

    explicit basic_editstreambuf(CEditLog& log) : m_buffer(new E[N]), m_log(&log) {}
    ~basic_editstreambuf() override { delete[] m_buffer; }
    basic_editstreambuf(const basic_editstreambuf&) = delete;
    basic_editstreambuf& operator=(const basic_editstreambuf&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        lock_guard<recursive_mutex> lock(m_mutex);
        if (T::eq_int_type(c, T::eof())) {
            handOver();
            return T::not_eof(c);
        }
        m_buffer[m_used++] = T::to_char_type(c);
        if (m_used >= capacity || T::to_char_type(c) == E('\n')) handOver();
        return c;
    }

    streamsize xsputn(const E* s, streamsize n) override
    {
        lock_guard<recursive_mutex> lock(m_mutex);
        if (n < 1) return 0;
        streamsize taken = 0;
        while (taken < n) {
            const streamsize k = min<streamsize>(capacity - m_used, n - taken);
            bool lineFeed = false;
            for (streamsize i = 0; i < k; ++i) {
                m_buffer[m_used + i] = s[taken + i];
                lineFeed = lineFeed || s[taken + i] == E('\n');
            }
            m_used += static_cast<int>(k);
            taken += k;
            if (lineFeed || m_used >= capacity) handOver();
        }
        return taken;
    }

    int sync() override
    {
        lock_guard<recursive_mutex> lock(m_mutex);
        handOver();
        return 0;
    }

private:
    void handOver()
    {
        if (m_used == 0) return;
        m_buffer[m_used] = E();
        m_used = 0;
        m_log->AddText(static_cast<const E*>(m_buffer), true);
    }

    E* m_buffer;
    CEditLog* m_log;
    recursive_mutex m_mutex;
    int m_used = 0;
};

using editstreambuf = basic_editstreambuf<char>;
using weditstreambuf = basic_editstreambuf<wchar_t>;

}  // namespace std
