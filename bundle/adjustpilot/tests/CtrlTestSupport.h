/*
 * Gives tests access to the protected setup and state functions of the dense and sparse controller
 * bases, and records what a named log4cplus logger emits. The controllers only re-export inherited
 * members through using declarations, so the tested behaviour is that of the bases. A capture is
 * tied to its scope: the constructor attaches an appender and the destructor detaches it. The
 * macro at the end complements both by matching the quoted message of a controller error.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <string>
#include <vector>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/BaseCtrl.h"
#include "bundle/adjustpilot/SparseBaseCtrl.h"

namespace ctrltest {

// Concrete controllers over the protected interface of the bases.
class DenseCtrl : public bctrl::BaseCtrl {
public:
    DenseCtrl() { bundleType = "Reconstruction for stereo camera sensor"; }
    using BaseCtrl::getCtrlState;
    using BaseCtrl::getFrameTxColl;
    using BaseCtrl::init;
};

class SparseCtrl : public bctrl::SparseBaseCtrl {
public:
    SparseCtrl() { bundleType = "Reconstruction for stereo camera sensor"; }
    using SparseBaseCtrl::getCtrlState;
    using SparseBaseCtrl::getFrameTxColl;
    using SparseBaseCtrl::init;
};

// Collects the messages of one logger while it lives.
class LogCapture {
public:
    explicit LogCapture(const std::string& name)
        : _logger(log4cplus::Logger::getInstance(name)), _appender(new Sink(_messages))
    {
        _logger.addAppender(_appender);
    }
    // The named logger outlives this object, and the sink writes into _messages by reference, so
    // it must be detached before that vector is destroyed.
    ~LogCapture() { _logger.removeAppender(_appender); }
    const std::vector<std::string>& messages() const { return _messages; }

private:
    class Sink : public log4cplus::Appender {
    public:
        explicit Sink(std::vector<std::string>& out) : _out(out) {}
        // log4cplus expects a concrete appender to call this from its own destructor, while its
        // close() can still be dispatched.
        ~Sink() override { destructorImpl(); }
        void close() override {}

    protected:
        void append(const log4cplus::spi::InternalLoggingEvent& event) override
        {
            _out.push_back(event.getMessage());
        }

    private:
        std::vector<std::string>& _out;
    };

    log4cplus::Logger _logger;
    // Declared before _appender, so on destruction the appender handle is released first and the
    // vector it refers to goes last.
    std::vector<std::string> _messages;
    log4cplus::SharedAppenderPtr _appender;
};

}  // namespace ctrltest

// The statement raises a bctrl::AdjustPilotError with exactly this message.
#define EXPECT_CTRL_ERROR(stmt, msg)                                                 \
    try {                                                                            \
        stmt;                                                                        \
        ADD_FAILURE() << "no error from " #stmt;                                     \
    } catch (const bctrl::AdjustPilotError& e) {                                     \
        EXPECT_THAT(e.what(), ::testing::HasSubstr(std::string("\"") + msg + "\"")); \
    }
