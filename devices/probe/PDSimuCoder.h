#pragma once

#include <string>

#include "devices/probe/ProbeDataCoder.h"

// Coder of a simulated probe: its data handler serves the probe data text
// (ProbeDataText.h) whole, from a file in place of a probe's memory. Every
// read is a read of the whole text and ends with onAllRed, whatever was
// asked; a save writes the whole text and its echo is decoded back into the
// record. Versions play no part and stay NoVersionDefined.
class PDSimuCoder : public ProbeDataCoder {
public:
    static constexpr unsigned short _nClassVersion = 16;

    explicit PDSimuCoder(boost::shared_ptr<DataHandler> handler);
    PDSimuCoder(const PDSimuCoder& other);
    PDSimuCoder& operator=(const PDSimuCoder& other);
    ~PDSimuCoder() override;

    static unsigned short getClassVersion() { return _nClassVersion; }

    void onDataRed(bool ok, unsigned long offset, unsigned long length,
                   unsigned char* data) override;
    void onDataSaved(bool ok, unsigned long offset, unsigned long length,
                     unsigned char* data) override;
    void onError() override;
    // Versions up to 16.
    void setOutputVersion(unsigned short version) override;
    unsigned int computeDataCheksum(const ProbeData& data) const override;
    void readVersion() override;
    void readAll() override;
    void readChecksum() override;
    void save(const ProbeData& data) override;

protected:
    bool codeStream(const ProbeData& data, std::string& out) const;
    // Decodes into the coder's record: a text failing part-way leaves what
    // was decoded before the failure.
    bool decodeStream(const std::string& in);

private:
    // Decodes what the handler delivered; the outcome of the request.
    bool takeText(bool ok, unsigned long length, const unsigned char* data, PDCError decodeError);
};
