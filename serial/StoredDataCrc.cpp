#include "serial/StoredDataCrc.h"

#include <boost/crc.hpp>

namespace osc {

unsigned short storedDataCrc(const unsigned char* data, std::size_t size)
{
    // Table-driven; boost builds the table once.
    boost::crc_optimal<16, 0x8005, 0, 0, true, true> crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

}  // namespace osc
