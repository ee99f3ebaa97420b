#include "devices/wandmock/PDHSimu.h"

#include <log4cplus/loggingmacros.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "devices/wandmock/WandMockLogger.h"
#include "support/admin/FileTools.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

PDHSimu::~PDHSimu() = default;

void PDHSimu::setFilename(std::string path)
{
    if (!admin::exist(path)) WANDMOCK_THROW("PDHSimu::setFilename() file does not exist " + path);
    _fileName = path;
    _bSrcAvailable = true;
    if (_bPendingRead)
        read(_nPendingOffset, _nPendingLength);
    else if (_bPendingSave)
        save(_nPendingOffset, _nPendingLength, _pendingData);
}

void PDHSimu::read(unsigned long offset, unsigned long length)
{
    const boost::shared_ptr<DataHandlerCB> cb = getCB();
    if (!cb) WANDMOCK_THROW("PDHSimu::read() CB function not defined");
    if (!_bSrcAvailable) {
        if (_bPendingRead || _bPendingSave)
            WANDMOCK_THROW(
                "PDHSimu::read() device not available & cannot memorize more than one action");
        _bPendingRead = true;
        _nPendingOffset = offset;
        _nPendingLength = length;
        return;
    }
    _bPendingRead = false;

    // Read only: a read-only file reads too.
    File file(std::fopen(_fileName.c_str(), "rb"));
    if (!file) {
        LOG4CPLUS_ERROR(g_wandMockLogger, "PDHSimu::read() fopen failed " << std::strerror(errno));
        setError(DHE_Failed);
        cb->onDataRed(false, offset, length, nullptr);
        return;
    }
    if (length == kWholeSource) {
        std::uint64_t size = 0;
        try {
            size = admin::getFileSize(_fileName);
        } catch (const std::exception&) {
            LOG4CPLUS_ERROR(g_wandMockLogger,
                            "PDHSimu::read() Could not find file size " << _fileName);
            file.reset();
            cb->onDataRed(false, offset, kWholeSource, nullptr);
            return;
        }
        if (offset > size) {
            LOG4CPLUS_ERROR(g_wandMockLogger, "PDHSimu::read() Offset " << offset
                                                  << " greater than file size " << size);
            file.reset();
            cb->onDataRed(false, offset, kWholeSource, nullptr);
            return;
        }
        length = static_cast<unsigned long>(size - offset);
    }
    std::vector<unsigned char> block(length);
    if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) {
        LOG4CPLUS_ERROR(g_wandMockLogger,
                        "PDHSimu::read() fseek failed " << (std::ferror(file.get()) ? 32 : 0));
        setError(DHE_SeekFailed);
        file.reset();
        cb->onDataRed(false, offset, length, nullptr);
        return;
    }
    const std::size_t got = length ? std::fread(block.data(), 1, length, file.get()) : 0;
    const bool eof = std::feof(file.get()) != 0;
    const bool failed = std::ferror(file.get()) != 0;
    file.reset();
    if (got == length) {
        cb->onDataRed(true, offset, length, block.data());
        return;
    }
    if (eof) {
        LOG4CPLUS_ERROR(g_wandMockLogger, "PDHSimu::read() eof reached");
        setError(DHE_SeekFailed);
    } else {
        LOG4CPLUS_ERROR(g_wandMockLogger, "PDHSimu::read() fread failed " << (failed ? 32 : 0));
        setError(DHE_Failed);
    }
    cb->onDataRed(false, offset, length, block.data());
}

void PDHSimu::save(unsigned long offset, unsigned long length,
                   boost::shared_array<unsigned char> data)
{
    const boost::shared_ptr<DataHandlerCB> cb = getCB();
    if (!cb) WANDMOCK_THROW("PDHSimu::save() CB function not defined");
    if (!_bSrcAvailable) {
        if (_bPendingRead || _bPendingSave)
            WANDMOCK_THROW(
                "PDHSimu::save() device not available & cannot memorize more than one action");
        _bPendingSave = true;
        _nPendingOffset = offset;
        _nPendingLength = length;
        _pendingData = data;
        return;
    }
    _bPendingSave = false;
    _pendingData.reset();

    // Text mode writes the bytes unchanged here: only "b" is passed on.
    std::string mode = admin::exist(_fileName) ? "r+" : "a+";
    if (_bBinary) mode += "b";
    File file(std::fopen(_fileName.c_str(), mode.c_str()));
    if (!file) {
        LOG4CPLUS_ERROR(g_wandMockLogger, "PDHSimu::save() fopen failed " << std::strerror(errno));
        setError(DHE_Failed);
        cb->onDataSaved(false, offset, length, data.get());
        return;
    }
    if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) {
        LOG4CPLUS_ERROR(g_wandMockLogger,
                        "PDHSimu::save() fseek failed " << (std::ferror(file.get()) ? 32 : 0));
        setError(DHE_SeekFailed);
        file.reset();
        cb->onDataSaved(false, offset, length, data.get());
        return;
    }
    const std::size_t put = length ? std::fwrite(data.get(), 1, length, file.get()) : 0;
    const bool flushed = std::fflush(file.get()) == 0;
    const bool failed = std::ferror(file.get()) != 0;
    const bool closed = std::fclose(file.release()) == 0;
    if (put == length && flushed && closed) {
        cb->onDataSaved(true, offset, length, data.get());
        return;
    }
    if (failed)
        LOG4CPLUS_ERROR(g_wandMockLogger, "PDHSimu::save() fwrite failed " << 32);
    else
        LOG4CPLUS_ERROR(g_wandMockLogger, "PDHSimu::save() fwrite failed unknown");
    setError(DHE_Failed);
    cb->onDataSaved(false, offset, length, data.get());
}
